/*
 * Builds the dissolve-vote panel here and passes the settlement and the settings on to
 * SettlementPanel and MetaModals. Small static functions turn the server's JSON vote into seconds,
 * a message, seat labels and a may-vote flag, and the panel only shows their results. The vote is
 * read once, at build time, so a changed vote needs a newly built panel. Nothing is kept between
 * calls; the callbacks live on in the panel that gets them.
 */
#include "table_modals.h"

#include <QQuickItem>

#include "dozidez_avezo.h"
#include "dozidez_avezo_stylers.h"
#include "scene_factory.h"
#include "scene_handles.h"
#include "style_box_item.h"
#include "styled_button.h"
#include "game_state.h"
#include "meta_modals.h"
#include "ui_button.h"
#include "ui_panel.h"
#include "settlement_model.h"
#include "settlement_panel.h"
#include "win_pattern_names.h"

#include <QJsonArray>
#include <QPointer>

using DA = DozidezAvezo;
using DAS = DozidezAvezoStylers;

namespace {

QFont font_px(const QFont& base, int px) {
    QFont f = base;
    f.setPixelSize(px);
    return f;
}

}  // namespace

QString TableModals::settlement_title(const PlayerView& view) {
    return SettlementModel::derive(view, {}, {}, QStringLiteral("linqing")).title;
}

QString TableModals::settlement_sub_line(const PlayerView& view, const QStringList& names) {
    return SettlementModel::derive(view, names, {}, QStringLiteral("linqing")).sub_line;
}

QQuickItem* TableModals::build_settlement_modal(const PlayerView& view, const QStringList& names,
                                                std::function<void()> on_peek, std::function<void()> on_next,
                                                std::function<void()> on_home, const QStringList& chars,
                                                const Services& services) {
    // The three callbacks share one type and are matched by position, so a swapped order would
    // still compile and wire the buttons wrongly. They are moved because nothing here uses them
    // again.
    SettlementPanel::Callbacks cb{std::move(on_peek), std::move(on_next), std::move(on_home)};
    return new SettlementPanel(view, names, chars, std::move(cb), services);
}

// ------------------------------------------------------------ dissolve vote

int TableModals::dissolve_seconds_left(const QJsonObject& vote) {
    const qint64 left_ms = GameState::json_int(vote.value(QStringLiteral("expiresAtMs")), 0) -
                           GameState::json_int(vote.value(QStringLiteral("serverNowMs")), 0);
    if (left_ms <= 0) return 0;
    // Adding 999 before the whole-number division rounds up: 1 ms left gives 1, 30000 ms gives 30
    // and 30001 ms gives 31. So 0 appears only when no time is left.
    return int((left_ms + 999) / 1000);
}

QString TableModals::dissolve_message(const QJsonObject& vote) {
    QString name = GameState::json_text(vote.value(QStringLiteral("requesterName")));
    if (name.isEmpty()) name = QStringLiteral("玩家");
    return QStringLiteral("%1 发起解散本局申请（剩余 %2 秒，超时默认同意）").arg(name).arg(dissolve_seconds_left(vote));
}

QStringList TableModals::dissolve_seat_labels(const QJsonObject& vote) {
    const QJsonObject votes = vote.value(QStringLiteral("votes")).toObject();
    QStringList out;
    for (const QJsonValue& v : vote.value(QStringLiteral("requiredSeats")).toArray()) {
        const int seat = int(GameState::json_int(v, -1));
        // An entry read as negative, such as the -1 passed along with it, gets no label, so the
        // list can be shorter than requiredSeats.
        if (seat < 0) continue;
        // Seats count from 0 and are keyed as decimal text in votes, while the label adds 1: a
        // true vote under "2" is shown as "座位3: ✓ 同意".
        const QJsonValue cast = votes.value(QString::number(seat));
        // The type is tested first, because a missing entry would read as false through toBool()
        // and show up as a refusal.
        const QString state = !cast.isBool() ? QStringLiteral("等待中")
                              : cast.toBool() ? QStringLiteral("✓ 同意")
                                              : QStringLiteral("✕ 拒绝");
        out << QStringLiteral("座位%1: %2").arg(seat + 1).arg(state);
    }
    return out;
}

bool TableModals::dissolve_can_vote(const QJsonObject& vote, int my_seat) {
    // Looks for the key alone, so a refusal counts as a vote cast just as an agreement does.
    return !vote.value(QStringLiteral("votes")).toObject().contains(QString::number(my_seat));
}

// Makes the items first, then connects the buttons, and leaves all placing to one layout function.
// No parent is passed to the panel, so the caller has to give it a place.
QQuickItem* TableModals::build_dissolve_modal(const QJsonObject& vote, int my_seat, std::function<void(bool)> on_vote) {
    auto* panel = new UiPanel(18, 24, 18, true, DA::GOLD_500);
    panel->setObjectName(QStringLiteral("DissolveModal"));
    ModalHints hints;
    hints.ratio = QSizeF(0.7, 0.56);
    hints.max_w = 840;
    hints.dismiss_on_backdrop = false;
    hints.attach_to(panel);
    QQuickItem* content = Scene::item(panel).item();

    SceneItem title = Scene::text(content, QStringLiteral("申请解散对局投票"),
                                  {{"font", font_px(DA::get_font(), DA::FONT_MODAL_TITLE)},
                                   {"color", DA::GOLD_300},
                                   {"horizontalAlignment", 4 /* AlignHCenter */},
                                   {"textFormat", 0 /* PlainText */},
                                   {"renderType", 1}});
    title.object()->setObjectName(QStringLiteral("DissolveTitle"));
    // The requester's name comes from another player: plain text only.
    SceneItem msg_box = Scene::item(content);
    QQuickItem* msg = DAS::make_wrapped_label(dissolve_message(vote), 18, DA::IVORY_100, 4, msg_box.item());
    msg->setObjectName(QStringLiteral("DissolveMessage"));
    SceneFactory::set(msg, QStringLiteral("textFormat"), 0);
    SceneFactory::set(msg, QStringLiteral("horizontalAlignment"), 4);

    SceneItem seats = Scene::item(content);
    seats.object()->setObjectName(QStringLiteral("DissolveSeats"));
    QList<QPointer<QQuickItem>> seat_labels;
    for (const QString& text : dissolve_seat_labels(vote)) {
        SceneItem l = Scene::text(seats.item(), text,
                                  {{"font", font_px(DA::get_sans_font(), 17)},
                                   {"color", DA::COLOR_TEXT},
                                   {"textFormat", 0},
                                   {"renderType", 1}});
        l.object()->setObjectName(QStringLiteral("DissolveSeatLabel"));
        seat_labels << l.item();
    }

    const bool can_vote = dissolve_can_vote(vote, my_seat);
    auto* refuse = new UiButton(QStringLiteral("拒绝继续对局"), QStringLiteral("secondary"), QSizeF(96, 54), content);
    refuse->setObjectName(QStringLiteral("DissolveRefuseBtn"));
    auto* agree = new UiButton(QStringLiteral("同意解散"), QStringLiteral("danger"), QSizeF(96, 54), content);
    agree->setObjectName(QStringLiteral("DissolveAgreeBtn"));
    refuse->set_disabled(!can_vote);
    agree->set_disabled(!can_vote);
    // Each handler holds its own copy of on_vote, and an empty function makes the press do
    // nothing. With the panel as context, the connection ends with the panel.
    QObject::connect(refuse, &StyledButton::clicked, panel, [on_vote] { if (on_vote) on_vote(false); });
    QObject::connect(agree, &StyledButton::clicked, panel, [on_vote] { if (on_vote) on_vote(true); });

    QPointer<QQuickItem> c = content, t = title.item(), mb = msg_box.item(), m = msg, st = seats.item();
    QPointer<UiButton> rf = refuse, ag = agree;
    auto layout = [c, t, mb, m, st, seat_labels, rf, ag] {
        if (!c || !t || !mb || !m || !st || !rf || !ag) return;
        const double w = c->width(), h = c->height(), gap = 16;
        t->setWidth(w);
        t->setPosition(QPointF(0, 0));
        mb->setPosition(QPointF(0, t->implicitHeight() + gap));
        mb->setWidth(w);
        double sx = 0, sh = 0;
        for (const QPointer<QQuickItem>& l : seat_labels) {
            if (!l) continue;
            l->setPosition(QPointF(sx, 0));
            sx += l->implicitWidth() + 14;
            sh = std::max(sh, l->implicitHeight());
        }
        // Each label adds its width plus 14, so the last gap is taken off again: three labels 100
        // wide give sx = 342 and a row of 328, which starts at x = 136 in a width of 600. With no
        // labels the difference is negative and the width becomes 0.
        const double sw = std::max(0.0, sx - 14);
        st->setSize(QSizeF(sw, sh));
        st->setPosition(QPointF((w - sw) / 2, mb->y() + m->implicitHeight() + gap));
        // Two equal buttons with 14 between them, held at the bottom edge: a width of 600 gives
        // 293 each, the second at x = 307.
        const double bw = (w - 14) / 2;
        rf->set_minimum_size(QSizeF(bw, 54));
        ag->set_minimum_size(QSizeF(bw, 54));
        rf->setPosition(QPointF(0, h - 54));
        ag->setPosition(QPointF(bw + 14, h - 54));
    };
    QObject::connect(content, &QQuickItem::widthChanged, panel, layout);
    QObject::connect(content, &QQuickItem::heightChanged, panel, layout);
    // The message wraps, so its height can change after its width is set; the seat row below it
    // must then move along.
    QObject::connect(msg, &QQuickItem::implicitHeightChanged, panel, layout);
    // Run once by hand, since size changes from before the connections were made went unheard.
    layout();
    return panel;
}

// ------------------------------------------------------------ table settings

QQuickItem* TableModals::build_table_settings_modal(std::function<void()> on_close,
                                                    std::function<void()> on_open_gallery,
                                                    std::function<void()> on_dissolve, bool is_online) {
    return MetaModals::build_settings_modal(std::move(on_close), std::move(on_open_gallery), std::move(on_dissolve),
                                            is_online);
}

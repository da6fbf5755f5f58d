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

bool drawn(const PlayerView& v) { return v.is_draw_round || !v.last_win_result; }

}  // namespace

QString TableModals::settlement_title(const PlayerView& view) {
    if (drawn(view)) return QStringLiteral("荒牌流局");
    return QString::fromStdString(win_pattern_zh(view.last_win_result->pattern));
}

QString TableModals::settlement_sub_line(const PlayerView& view, const QStringList& names) {
    if (drawn(view)) return QStringLiteral("第 %1 局 · 牌墙摸尽").arg(view.round_number);
    const WinResult& r = *view.last_win_result;
    const QString winner = r.winner_seat < names.size() ? names.at(r.winner_seat) : QStringLiteral("胜者");
    if (r.win_type == WinType::ZIMO) return QStringLiteral("%1 · 自摸胜出").arg(winner);
    if (r.win_type == WinType::OPENING) return QStringLiteral("%1 · 开局成和").arg(winner);
    if (r.loser_seat && *r.loser_seat >= 0 && *r.loser_seat < names.size())
        return QStringLiteral("%1 · 接炮（%2 点炮）").arg(winner, names.at(*r.loser_seat));
    return QStringLiteral("%1 · 荣和胜出").arg(winner);
}

QQuickItem* TableModals::build_settlement_modal(const PlayerView& view, const QStringList& names,
                                                std::function<void()> on_peek, std::function<void()> on_next,
                                                std::function<void()> on_home, const QStringList&,
                                                QQuickItem* parent) {
    constexpr double W = 720, H = 480;
    SceneItem panel = Scene::item(parent);
    panel.object()->setObjectName(QStringLiteral("SettlementModal"));
    panel.set_size(W, H);
    // Its own size in the modal layer, and no dismissal by the backdrop:
    // the round's way on is one of its buttons.
    ModalHints hints;
    hints.ratio = QSizeF(W / 1280, H / 720);
    hints.max_w = W;
    hints.dismiss_on_backdrop = false;
    hints.attach_to(panel.object());
    new StyleBoxItem(DA::make_panel_box(DA::LACQUER_800, DA::GOLD_500, 16, 2, 24, 18), panel.item());

    SceneItem title = Scene::text(panel.item(), settlement_title(view),
                                  {{"font", font_px(DA::get_calligraphy_font(), 46)},
                                   {"color", drawn(view) ? DA::IVORY_100 : DA::GOLD_300},
                                   {"textFormat", 0 /* PlainText */},
                                   {"renderType", 1}});
    title.object()->setObjectName(QStringLiteral("SettlementTitle"));
    title.set_pos((W - title.item()->implicitWidth()) / 2, 28);
    SceneItem sub = Scene::text(panel.item(), settlement_sub_line(view, names),
                                {{"font", font_px(DA::get_sans_font(), DA::FONT_SECTION)},
                                 {"color", DA::GOLD_500},
                                 {"textFormat", 0},
                                 {"renderType", 1}});
    sub.object()->setObjectName(QStringLiteral("SettlementSubLine"));
    sub.set_pos((W - sub.item()->implicitWidth()) / 2, 100);

    // One card per seat: name, score change, total.
    const std::array<int, 4> deltas = view.last_win_result ? view.last_win_result->deltas : std::array<int, 4>{};
    const double card_w = 150, gap = 16, x0 = (W - 4 * card_w - 3 * gap) / 2;
    for (int s = 0; s < 4; ++s) {
        SceneItem card = Scene::item(panel.item());
        card.object()->setObjectName(QStringLiteral("SeatCard%1").arg(s));
        card.set_pos(x0 + s * (card_w + gap), 160).set_size(card_w, 130);
        const bool me = s == view.viewer_seat;
        new StyleBoxItem(DA::make_panel_box(DA::COLOR_CARD, me ? DA::GOLD_500 : DA::COLOR_GOLD_DIM, 12, 1, 12, 10),
                         card.item());
        const QString name = s < names.size() ? names.at(s) : QStringLiteral("座位%1").arg(s + 1);
        SceneItem n = Scene::text(card.item(), name, {{"font", font_px(DA::get_sans_font(), DA::FONT_BODY)},
                                                      {"color", DA::COLOR_TEXT},
                                                      {"textFormat", 0},
                                                      {"elide", 1 /* ElideRight */},
                                                      {"width", card_w - 24},
                                                      {"renderType", 1}});
        n.set_pos(12, 12);
        const int d = deltas[std::size_t(s)];
        SceneItem dv = Scene::text(card.item(), d > 0 ? QStringLiteral("+%1").arg(d) : QString::number(d),
                                   {{"font", font_px(DA::get_tnum_font(), 30)},
                                    {"color", d > 0 ? DA::GOLD_300 : d < 0 ? DA::COLOR_CRIMSON_BRIGHT : DA::IVORY_400},
                                    {"renderType", 1}});
        dv.object()->setObjectName(QStringLiteral("SeatDelta%1").arg(s));
        dv.set_pos(12, 44);
        int total = 0;
        for (const SeatView& sv : view.seats)
            if (sv.seat == s) total = sv.score;
        SceneItem tv = Scene::text(card.item(), QStringLiteral("总分 %1").arg(total),
                                   {{"font", font_px(DA::get_sans_font(), DA::FONT_META)},
                                    {"color", DA::COLOR_TEXT_MUTED},
                                    {"renderType", 1}});
        tv.set_pos(12, 96);
    }

    auto* home = new StyledButton(QStringLiteral("返回主页"), panel.item());
    home->setObjectName(QStringLiteral("SettlementHomeBtn"));
    DAS::style_dark_gold_secondary_button(home);
    home->set_minimum_size(QSizeF(128, 50));
    auto* peek = new StyledButton(QStringLiteral("查看牌桌"), panel.item());
    peek->setObjectName(QStringLiteral("SettlementPeekBtn"));
    DAS::style_dark_gold_secondary_button(peek);
    peek->set_minimum_size(QSizeF(128, 50));
    auto* next = new StyledButton(QStringLiteral("再来一局"), panel.item());
    next->setObjectName(QStringLiteral("SettlementNextBtn"));
    DAS::style_crimson_button(next);
    const double row_y = H - 50 - 28, pad = 28;
    home->setPosition(QPointF(pad, row_y));
    peek->setPosition(QPointF(pad + 128 + 12, row_y));
    const double nx = pad + 2 * (128 + 12);
    next->set_minimum_size(QSizeF(W - pad - nx, 50));
    next->setPosition(QPointF(nx, row_y));
    QObject::connect(home, &StyledButton::clicked, panel.object(), [on_home] { if (on_home) on_home(); });
    QObject::connect(peek, &StyledButton::clicked, panel.object(), [on_peek] { if (on_peek) on_peek(); });
    QObject::connect(next, &StyledButton::clicked, panel.object(), [on_next] { if (on_next) on_next(); });
    return panel.item();
}

// ------------------------------------------------------------ dissolve vote

int TableModals::dissolve_seconds_left(const QJsonObject& vote) {
    const qint64 left_ms = GameState::json_int(vote.value(QStringLiteral("expiresAtMs")), 0) -
                           GameState::json_int(vote.value(QStringLiteral("serverNowMs")), 0);
    if (left_ms <= 0) return 0;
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
        if (seat < 0) continue;
        const QJsonValue cast = votes.value(QString::number(seat));
        const QString state = !cast.isBool() ? QStringLiteral("等待中")
                              : cast.toBool() ? QStringLiteral("✓ 同意")
                                              : QStringLiteral("✕ 拒绝");
        out << QStringLiteral("座位%1: %2").arg(seat + 1).arg(state);
    }
    return out;
}

bool TableModals::dissolve_can_vote(const QJsonObject& vote, int my_seat) {
    return !vote.value(QStringLiteral("votes")).toObject().contains(QString::number(my_seat));
}

QQuickItem* TableModals::build_dissolve_modal(const QJsonObject& vote, int my_seat, std::function<void(bool)> on_vote) {
    auto* panel = new UiPanel(18, 24, 18, true, DA::GOLD_500);
    panel->setObjectName(QStringLiteral("DissolveModal"));
    ModalHints hints;
    hints.ratio = QSizeF(0.7, 0.56);
    hints.max_w = 840;
    hints.dismiss_on_backdrop = false;
    hints.attach_to(panel);
    QQuickItem* content = Scene::item(panel).item();

    SceneItem title = Scene::text(content, QStringLiteral("申请投票解散对局"),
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
        const double sw = std::max(0.0, sx - 14);
        st->setSize(QSizeF(sw, sh));
        st->setPosition(QPointF((w - sw) / 2, mb->y() + m->implicitHeight() + gap));
        const double bw = (w - 14) / 2;
        rf->set_minimum_size(QSizeF(bw, 54));
        ag->set_minimum_size(QSizeF(bw, 54));
        rf->setPosition(QPointF(0, h - 54));
        ag->setPosition(QPointF(bw + 14, h - 54));
    };
    QObject::connect(content, &QQuickItem::widthChanged, panel, layout);
    QObject::connect(content, &QQuickItem::heightChanged, panel, layout);
    QObject::connect(msg, &QQuickItem::implicitHeightChanged, panel, layout);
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

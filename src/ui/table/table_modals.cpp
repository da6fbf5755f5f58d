#include "table_modals.h"

#include <QQuickItem>

#include "dozidez_avezo.h"
#include "dozidez_avezo_stylers.h"
#include "scene_factory.h"
#include "scene_handles.h"
#include "style_box_item.h"
#include "styled_button.h"
#include "win_pattern_names.h"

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
    constexpr double W = 720, H = 460;
    SceneItem panel = Scene::item(parent);
    panel.object()->setObjectName(QStringLiteral("SettlementModal"));
    panel.set_size(W, H);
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

/*
 * Works out seat identities, portrait status and screen positions purely from the arguments,
 * keeping no state between calls. Online, the identity lookups try the room record first and fall
 * back to a default character or a numbered name, so a missing room or field does not stop them.
 * The layout functions only return points, rectangles and heights; the caller applies them.
 */
#include "table_hud_lookups.h"

#include <QJsonArray>

#include <algorithm>

#include "app_config.h"
#include "game_state.h"

namespace TableHudLookups {

namespace {

QRectF grown(const QRectF& r) { return r.adjusted(-AVOID_GROW_PX, -AVOID_GROW_PX, AVOID_GROW_PX, AVOID_GROW_PX); }

// The first matching entry wins. An entry without a readable seat number counts as -1, so it
// cannot pass for seat 0.
std::optional<QJsonObject> room_seat(const QJsonObject& room, int seat) {
    for (const QJsonValue& v : room.value(QStringLiteral("seats")).toArray()) {
        const QJsonObject s = v.toObject();
        if (GameState::json_int(s.value(QStringLiteral("seat")), -1) == seat) return s;
    }
    return std::nullopt;
}

// In C++ % keeps the sign, so 4 is added before the second %: index -1 gives -1, then 3, and the
// array index is never negative.
const QString& default_char(int index) { return AppConfig::DEFAULT_SEAT_CHARACTERS[std::size_t(((index % 4) + 4) % 4)]; }

}  // namespace

QPointF ceremony_anchor(int rel, const QSizeF& screen) {
    // With a width of 0, as before a first layout, every anchor would fall on the left edge.
    const QSizeF s = screen.width() < 10 ? QSizeF(1280, 720) : screen;
    static constexpr double kAnchors[4][2] = {{0.5, 0.72}, {0.76, 0.44}, {0.5, 0.22}, {0.24, 0.44}};
    const auto& a = kAnchors[std::clamp(rel, 0, 3)];
    return {a[0] * s.width(), a[1] * s.height()};
}

LeftEdge left_edge(double height, double plate_y, double top_y, double plate_h, double near_plate_y,
                   double rail_h) {
    const double want = height * 0.445 - rail_h / 2;
    const double hi = near_plate_y - LEFT_EDGE_GAP - rail_h;  // the rail's lowest place
    LeftEdge e{plate_y, want};
    // the upper portrait rises only as far as the rail needs
    const double lo_at_place = plate_y + plate_h + LEFT_EDGE_GAP;
    // Example: height 720, rail_h 200, plate_y 150, plate_h 100, top_y 60, near_plate_y 560. The
    // rail wants 220.4 and may go down to 354, but the portrait in place allows 256 at best, so
    // the portrait rises to 114.4 and the rail gets its 220.4. With top_y 130 the portrait stops
    // at 130 and the rail moves to 236.
    if (std::min(want, hi) < lo_at_place) e.upper_plate_y = std::max(top_y, std::min(want, hi) - LEFT_EDGE_GAP - plate_h);
    const double lo = e.upper_plate_y + plate_h + LEFT_EDGE_GAP;
    // This must come before the clamp, since std::clamp is undefined when lo is greater than hi.
    if (lo > hi) return {plate_y, want, false};  // no room for all three
    e.rail_y = std::clamp(want, lo, hi);
    return e;
}

QList<QRectF> avoid_rects(const AvoidInputs& in) {
    QList<QRectF> out;
    for (const QRectF& p : in.portraits) out << grown(p);
    if (in.coach_tab) out << grown(*in.coach_tab);
    if (in.coach_panel) out << grown(*in.coach_panel);
    if (in.round_bar) out << grown(*in.round_bar);
    if (in.compass.width() > 10 && in.compass.height() > 10) out << in.compass;
    return out;
}

QString seat_char_id(int rel, bool online, int my_seat, const QJsonObject& room, const QString& player_char_id) {
    if (rel == 0) return player_char_id;
    if (online && !room.isEmpty()) {
        if (const auto s = room_seat(room, ((my_seat + rel) % 4 + 4) % 4)) {
            const QString id = GameState::json_text(s->value(QStringLiteral("characterId")));
            if (!id.isEmpty()) return id;
        }
    }
    // Indexed by the relative seat, not the absolute one: with my_seat 2 and rel 1 the room is
    // asked for seat 3, yet the fallback is default 1.
    return default_char(rel);
}

QString seat_display_name(int seat, bool online, const QJsonObject& room, const QString& player_char_id) {
    if (online && !room.isEmpty()) {
        if (const auto s = room_seat(room, seat)) {
            const QString name = GameState::json_text(s->value(QStringLiteral("displayName")));
            if (!name.isEmpty()) return name;
        }
        // Once a room is known, a nameless seat does not borrow a character's name: seat 2 reads
        // "玩家3".
        return QStringLiteral("玩家%1").arg(seat + 1);
    }
    const QString name = AppConfig::get_character(seat == 0 ? player_char_id : default_char(seat)).name;
    return name.isEmpty() ? QStringLiteral("玩家") : name;
}

PortraitStatus portrait_status(bool connected, bool tenpai, bool forced_tenpai) {
    // Checked first, so a ready seat that has dropped out reads "离线", not "听牌".
    if (!connected) return {QStringLiteral("离线"), true};
    if (tenpai || forced_tenpai) return {QStringLiteral("听牌"), false};
    return {};
}

QString seat_wind(int seat, int dealer_seat) {
    static const QString kWinds[4] = {QStringLiteral("东"), QStringLiteral("南"), QStringLiteral("西"),
                                      QStringLiteral("北")};
    // Counts seats onward from the dealer: with dealer 2, seat 3 is "南" and seat 1 gives -1,
    // wrapped to 3, "北".
    return kWinds[((seat - dealer_seat) % 4 + 4) % 4];
}

}  // namespace TableHudLookups

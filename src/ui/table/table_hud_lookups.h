#pragma once
// The heads-up display's identity and position answers, as plain functions
// of what they depend on (the mode, the player's seat, the room record, the
// settings' character, the screen size and the rectangles of what shows),
// so the event presentation and the tests ask them without a window.
//
// Relative seats: 0 the viewer, 1 the right, 2 the far side, 3 the left.
#include <QJsonObject>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

struct SeatView;

namespace TableHudLookups {

// How far each heads-up rectangle is grown before a ceremony card must avoid it.
inline constexpr double AVOID_GROW_PX = 6;

// Where a relative seat's ceremony cards go (rel clamped to 0-3); a screen
// narrower than 10 px counts as 1280 x 720.
QPointF ceremony_anchor(int rel, const QSizeF& screen);

// What shows on the display, in screen coordinates; absent = hidden.
struct AvoidInputs {
    QList<QRectF> portraits;          // the visible portraits
    std::optional<QRectF> coach_tab;
    std::optional<QRectF> coach_panel;
    std::optional<QRectF> round_bar;
    QRectF compass;                   // the 3D table's compass; empty when unknown
};
// In this order: the portraits, the coach tab and panel, the round bar (each
// grown by AVOID_GROW_PX), then the compass unchanged when it is wider and
// taller than 10 px.
QList<QRectF> avoid_rects(const AvoidInputs& in);

// The character of a relative seat. rel 0 is the player's own character;
// online with a room, the room seat (my_seat + rel) mod 4's characterId;
// otherwise (solo, no room, a seat or id missing) the default of that index:
// solo computer seats keep theirs even when one is the player's character.
QString seat_char_id(int rel, bool online, int my_seat, const QJsonObject& room, const QString& player_char_id);

// The name of an absolute seat: online with a room, that room seat's
// displayName ("玩家%d" with seat + 1 when missing); otherwise the character's
// name (the player's character for seat 0, the default of seat mod 4 else).
QString seat_display_name(int seat, bool online, const QJsonObject& room, const QString& player_char_id);

// A portrait's status line: "离线" (muted) when the seat is not connected,
// else "听牌" (gold) when it is ready or the preview forces it, else none.
struct PortraitStatus {
    QString text;
    bool muted = false;  // IVORY_400 rather than GOLD_300
    bool operator==(const PortraitStatus&) const = default;
};
PortraitStatus portrait_status(bool connected, bool tenpai, bool forced_tenpai);

// The wind of an absolute seat by the dealer ("东" for the dealer).
QString seat_wind(int seat, int dealer_seat);

// The height at the bottom of a screen of height screen_h that the player's
// rack takes, with a little room above it: 150 px at 720, in proportion
// elsewhere (the 3D rack scales with the window's height).
inline double rack_reserve(double screen_h) { return screen_h * (150.0 / 720.0); }

// The left edge of an area of the given height (the HUD's safe area), top to
// bottom: the left seat's portrait, the quick rail (rail_h high) and the
// player's portrait (at near_plate_y), LEFT_EDGE_GAP apart at least. The
// rail stands at 44.5 % of the height; to keep it
// there on a low screen the upper portrait rises from its place (plate_y), as
// high as top_y, and where that is not enough the rail moves as little as it
// must to fit between the two. On a screen too low for all three the rail
// keeps 44.5 % and the portrait its place, and fits is false.
struct LeftEdge {
    double upper_plate_y = 0;
    double rail_y = 0;
    bool fits = true;
};
inline constexpr double LEFT_EDGE_GAP = 6;
LeftEdge left_edge(double height, double plate_y, double top_y, double plate_h, double near_plate_y,
                   double rail_h);

// The rack takes no input while a modal or the sticker drawer is open.
inline bool hand_input_blocked(bool modal_open, bool drawer_open) { return modal_open || drawer_open; }

}  // namespace TableHudLookups

#pragma once
// Where the player's tile rack stands and where each of its tiles goes: one
// pure function of the viewport, the camera's field of view, the safe
// margins and the two rows (the hand, the own melds). No Qt Quick here, so
// the fit is checked without a window.
//
// Rack space: x to the right, y up, z toward the camera. The rack hangs in
// camera space 4.56 units in front of the camera, pitched so the tops of
// its tiles lean toward the viewer; a tile stands on y = 0.
#include <QMarginsF>
#include <QSizeF>
#include <QVector3D>

#include <optional>
#include <vector>

namespace HandRackGeom {
// Scale of a hand tile and of a tile of the own-melds row.
inline constexpr float TILE_SCALE_X = 0.358f, TILE_SCALE_Y = 0.382f, TILE_SCALE_Z = 0.372f;
inline constexpr float MELD_SCALE_RATIO = 0.78f;
inline QVector3D tile_scale() { return {TILE_SCALE_X, TILE_SCALE_Y, TILE_SCALE_Z}; }
inline QVector3D meld_tile_scale() { return tile_scale() * MELD_SCALE_RATIO; }

// The rack in camera space, before the safe margins move it.
inline constexpr double BASE_RACK_Y = -1.178;
inline constexpr double BASE_RACK_Z = -4.56;
inline constexpr double BASE_RACK_PITCH_DEG = 15.6;
// An upward drag this far arms a discard.
inline constexpr double DRAG_DETENT_PX = 36;

// Mesh units of the standing hand-tile mesh.
inline constexpr double MESH_W = 0.62;
inline constexpr double MESH_H = 0.84;
inline constexpr double MESH_FACE_Z = 0.195;
inline constexpr double MESH_BACK_Z = -0.155;

// Widths in rack space.
inline constexpr double HAND_TILE_W = MESH_W * 0.358;          // 0.22196
inline constexpr double MELD_TILE_W = MESH_W * 0.358 * 0.78;   // 0.1731288

// Gaps and their floors (in pixels) when a narrow screen squeezes them.
inline constexpr double HAND_GAP = 0.0055;
inline constexpr double DRAWN_GAP = 0.048;
inline constexpr double MELD_GAP = 0.0035;
inline constexpr double GROUP_GAP = 0.032;
inline constexpr double LANE_GAP = 0.068;
inline constexpr double HAND_GAP_FLOOR_PX = 1, MELD_GAP_FLOOR_PX = 1, LANE_FLOOR_PX = 12, GROUP_FLOOR_PX = 8;

// Viewport and field of view used when there is nothing better.
inline constexpr double FALLBACK_W = 1280, FALLBACK_H = 720;
inline constexpr double FALLBACK_FOV_DEG = 31;
inline constexpr double MIN_SIDE_MARGIN_PX = 24;

// The just-drawn tile stands a little higher and nearer.
inline const QVector3D DRAWN_LIFT{0, 0.008f, 0.012f};
}  // namespace HandRackGeom

struct HandRackLayoutInput {
    QSizeF viewport;                 // the View3D's size; degenerate -> 1280 x 720
    std::optional<double> fov_deg;   // the bound camera's vertical field of view
    QMarginsF safe_margins;          // the screen's unsafe edges in pixels
    int hand_count = 0;
    bool has_drawn = false;          // the last hand tile is the just-drawn one
    // One entry per tile of the own-melds row, in order.
    struct MeldTile {
        int group = 0;
        bool face_down = false;
    };
    std::vector<MeldTile> meld_tiles;
};

struct HandRackSlot {
    QVector3D base_pos;
    float base_rot_y = 0;  // radians
    QVector3D shadow_pos;  // where a snapped tile's shadow lies
};

struct HandRackLayout {
    QSizeF viewport;  // the size used (after the fallback)
    double fov_deg = HandRackGeom::FALLBACK_FOV_DEG;
    double ppu = 0;          // pixels per rack unit at the rack's depth
    QVector3D rack_pos;      // in camera space
    double margin_left = 0, margin_right = 0, margin_bottom = 0;
    double available = 0;    // usable width in rack units
    // Gaps as placed (after any squeeze).
    double hand_gap = 0, meld_gap = 0, group_gap = 0, lane_gap = 0, drawn_gap = 0;
    double hand_width = 0, melds_width = 0, total_width = 0;
    std::vector<HandRackSlot> hand;   // base_pos, yaw and snapped shadow of each hand tile
    std::vector<HandRackSlot> melds;  // position, yaw and shadow of each meld tile
};

// The whole layout and fit. Deterministic; allocates only the two slot lists.
HandRackLayout fit_hand_rack(const HandRackLayoutInput& in);

#pragma once
// TableLayout: the table's pure placement and text rules, computed without
// any scene object so they are tested without a window.
//
// Frames: world units, y up, felt top at y = 0, the viewer (relative seat
// 0) at +z. A seat frame is the seat-0 frame turned rel quarter turns
// counter-clockwise seen from above: its +z points from the centre toward
// that seat, its +x to the seat owner's right.
//
// The view passes turn a PlayerView into plain records (positions and
// rotations in world space, instance data, texts, colours) that the scene
// code only applies.
#include <QColor>
#include <QQuaternion>
#include <QString>
#include <QVector3D>
#include <QVector4D>

#include <array>
#include <map>
#include <optional>
#include <vector>

#include "game_types.h"

class TableLayout {
public:
    TableLayout() = delete;

    // The compass timer label for one frame's countdown.
    struct TimerLabel {
        QString text;        // empty: the label shows nothing
        bool sets_color;     // false: the label keeps the colour it has
        QColor color;
    };
    // Empty (colour kept) while no seat's clock runs or display_sec < 0;
    // else "%ds" in reserve or without reserve time, "%d+%d" otherwise.
    // Colour: cinnabar lightened 22 % toward white when urgent, gold in
    // reserve, else ivory.
    static TimerLabel compass_timer_label(int active_rel, int display_sec, int reserve_sec, bool in_reserve,
                                          bool urgent);
    // CINNABAR_500 lightened 22 % toward white (#bb5754).
    static QColor urgent_timer_color();

    // ---- seat frames
    static QVector3D seat_point(const QVector3D& seat0_point, int rel);
    static QQuaternion seat_rotation(int rel);
    // A tile lying face down in the seat's frame: the seat turn, then half a
    // turn about x.
    static QQuaternion face_down_rotation(int rel);

    // ---- lengths
    static constexpr float TILE_SCALE = 0.7f;
    static constexpr float RIVER_COL_STEP = 0.444f;
    static constexpr float RIVER_ROW_STEP = 0.602f;
    static constexpr float MELD_STEP = 0.444f;
    static constexpr float MELD_HALF = 0.217f;
    static constexpr float MELD_GAP = 0.12f;
    static constexpr float LYING_H = 0.203f;
    static constexpr int RIVER_CAP = 120;
    static constexpr int WALL_SLOTS = 144;
    static constexpr float WALL_STEP = 0.439f;
    static constexpr float WALL_SHADOW_FULL = 8.062f;
    static constexpr float STAND_STEP = 0.44f;
    // Offset from a lying tile's world point to its contact shadow's.
    static inline const QVector3D TILE_SHADOW_OFFSET{0.052f, 0, 0.062f};
    static constexpr float SHADOW_Y = 0.0045f;

    // The view's gold kind: empty when none (also the text "null").
    static TileKind gold_of(const PlayerView& v);
    static int rel_of(int seat, int viewer_seat) { return ((seat - viewer_seat) % 4 + 4) % 4; }
    // The SeatView of absolute seat a, null when outside the list.
    static const SeatView* seat_at(const PlayerView& v, int a);

    // ---- compass
    static QString remaining_text(int remaining_live);
    static QString round_text(int round_number, int dealer_streak);
    static QString score_text(int score);
    struct WindBadgeLook {
        QString text;
        QColor label;
        QColor disc;
        bool glow = false;
    };
    static WindBadgeLook wind_badge(int rel, int viewer_seat, int dealer_seat, int turn_rel);
    static inline const QColor TURN_GLOW{0xf5, 0xb8, 0x32};
    static constexpr double TURN_GLOW_ENERGY = 1.15;
    // The turn wedge in the compass's own frame.
    struct WedgePose {
        QVector3D position;
        float yaw = 0;
    };
    static WedgePose wedge_pose(int turn_rel);

    // ---- rivers
    // World point of river slot i of relative seat rel (rows of six).
    static QVector3D river_slot(int rel, int i);
    struct RiverTile {
        int rel = 0;
        int tile_id = -1;
        QVector3D position;
        QQuaternion rotation;
        QVector4D custom;  // atlas index, gold flag, highlight, 0
        QVector3D shadow_position;
    };
    struct Rivers {
        std::vector<RiverTile> tiles;  // at most RIVER_CAP, relative seats 0..3 in order
        int last_index = -1;           // the tile that is the view's last discard
    };
    static float river_highlight(const Tile& t, const TileKind& highlight_kind, int last_discard_id);
    static Rivers rivers(const PlayerView& v, const TileKind& highlight_kind);

    // ---- other seats' melds
    struct MeldTile {
        TileKind kind;
        bool face_down = false;
        bool gold = false;
        bool highlighted = false;
        float seat_x = 0;  // the cursor in the seat frame
        QVector3D position;
        QQuaternion rotation;
        QVector3D shadow_position;
        QQuaternion shadow_rotation;
    };
    struct MeldRun {
        int rel = 0;
        float min_x = 0;  // seat-frame x of the leftmost tile's left edge
        std::vector<MeldTile> tiles;
    };
    static std::vector<MeldRun> opponent_melds(const PlayerView& v, const TileKind& highlight_kind);

    // ---- walls
    struct WallTile {
        int side = 0, stack = 0, layer = 0;
        QVector3D position;
        QQuaternion rotation;
        QVector4D custom;
    };
    struct WallShadow {
        bool visible = false;
        QVector3D position;
        QQuaternion rotation;
        float stretch = 1;  // along the side's length
    };
    struct Walls {
        int taken = 0;
        std::vector<WallTile> tiles;
        std::array<WallShadow, 4> shadows{};
        bool gold_indicator = false;
        QVector3D gold_position;
        QQuaternion gold_rotation;
    };
    static float wall_stack_x(int side, int stack);
    static Walls walls(int remaining_live, bool has_gold);

    // ---- standing hands
    struct Lane {
        int n = 0;
        float c0 = 0, c1 = 0, step = STAND_STEP, centre = 0;
        std::vector<float> xs;  // seat-frame x of each tile, left to right
    };
    static Lane standing_lane(int rel, int hand_count, std::optional<float> meld_min_x);
    struct StandingRow {
        int rel = 0;
        std::vector<QVector3D> positions;
        QQuaternion rotation;
    };
    static std::vector<StandingRow> standing_hands(const PlayerView& v, const std::map<int, float>& meld_min_x);

    // ---- final-hand reveal
    static constexpr float REVEAL_W = 0.434f;
    static constexpr float REVEAL_D = 0.588f;
    static constexpr float REVEAL_STEP = 0.446f;
    static constexpr float REVEAL_LANE = 7.902f;
    static constexpr float REVEAL_LINE_Z = 3.82f;
    static constexpr float REVEAL_PIVOT_Z = 4.114f;
    static constexpr float REVEAL_WIN_GAP = 0.12f;
    static constexpr float REVEAL_MELD_GAP = 0.14f;
    static constexpr double REVEAL_FLIP_TIME = 0.22;
    // Back face of the standing tile mesh (mesh units, z): each hand tile
    // falls about its back-bottom edge.
    static constexpr float STANDING_BACK_Z = -0.095f;
    struct RevealHandTile {
        Tile tile;
        float x = 0;  // along the seat pivot's x
        bool winning = false;
        bool gold = false;
        double delay = 0;  // before its turn starts
    };
    struct RevealMeldTile {
        TileKind kind;
        bool face_down = false;
        bool gold = false;
        QVector3D seat_position;  // seat frame
    };
    struct RevealRow {
        int rel = 0;
        float fit = 1;
        float tile_scale = TILE_SCALE;
        float x0 = 0;
        float win_gap = 0, meld_gap = 0;
        std::vector<RevealHandTile> hand;
        std::vector<RevealMeldTile> melds;
        double start_delay = 0;
        bool sweep = false;
        float sweep_from_x = 0, sweep_to_x = 0;  // seat frame, at the pivot line
        double sweep_time = 0;
        bool ready_mark = false;
    };
    // One row per relative seat, in the list's order; a later entry for a
    // seat that already has a row is skipped.
    static std::vector<RevealRow> reveal_rows(const std::vector<FinalHand>& hands, int viewer_seat,
                                              const TileKind& gold_kind, bool is_draw_round,
                                              const std::vector<Meld>& viewer_melds);
    static inline const QVector3D READY_MARK_POS{0.31f, 0.62f, -0.294f};  // seat pivot frame

    // ---- position queries
    static inline const QVector3D LAST_DISCARD_START{0, 0.02f, 1.8f};
    static inline const QVector3D RACK_MELD_TARGET{2.85f, 0.08f, 4.1f};
    static QVector3D ghost_position(int viewer_discards);
    static QVector3D meld_target(int rel, std::optional<float> meld_min_x);
    static QVector3D seat_hand_point(int rel);
    static QVector3D draw_point(int rel);
    // Tile boxes in mesh units, for projections.
    static std::array<QVector3D, 8> flat_tile_box();
    static std::array<QVector3D, 8> standing_tile_box();
};

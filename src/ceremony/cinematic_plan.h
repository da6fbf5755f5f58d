#pragma once
// CinematicPlan: the numbers of the big-hand cinematics, apart from any
// item: when each piece starts by form and speed, each theme's light,
// camera path and colours (one data table, no branches per theme), the demo
// hands, the suit pigments, the burst sizes and where the fan and the stage
// showcase put each tile. CinematicYakuman builds from them; tests read them
// without a window.
#include <QColor>
#include <QString>
#include <QVector3D>

#include <vector>

#include "tile.h"

namespace CinematicPlan {

// ---- timeline
struct Timeline {
    double title_delay = 0;   // the title's appear delay d
    double title_reveal = 0;  // its reveal length r
    double fan_delay = 0;     // the fan showcase's delay (full form only)
    double showcase_delay = 0;  // the reduced form's stage showcase
    double total_sec = 0;
    bool full = true;
};
// m is the speed multiplier (1.0, 0.65, 0.55). Reduced: title at 0.15 s
// revealed over 0.35 s, the stage showcase at 0.2 s, 2.2 s long, at any
// speed. Full: title at 1.248 m, revealed over 0.34 m, fan at 0.816 m,
// clamp(5.05 m, 2.2, 5.75) long.
Timeline timeline(double m, bool reduced);

// ---- per-theme staging
struct Shot {
    QVector3D position, look;
    double fov = 31;
};
struct ThemeStaging {
    QString key;
    QString light;
    double light_blend = 0.35;  // seconds, not scaled
    Shot entry;                 // blended in over 0.35 m
    Shot glide;
    double glide_len_m = 0;  // x m
    double glide_delay_m = 0;
    // Sun wheel colours.
    QColor wheel_gold, wheel_accent;  // wheel_accent invalid: the record's accent
    // Title colours.
    QColor rim, grade, flame_core, flame_edge;
    // Showcase of the hand on the table after this many x m seconds; < 0:
    // none in the full form.
    double showcase_m = -1;
};
// The staging of one of the five themes, or null for any other key.
const ThemeStaging* staging_of(const QString& theme_key);
// The title colours of a key ("sanjindao"'s for a key without staging).
const ThemeStaging& title_colours_of(const QString& theme_key);
constexpr double CAMERA_ENTRY_BLEND_M = 0.35;

// ---- demo hands
struct DemoHand {
    QString goldKind;
    TileList hand;
};
// A fixed hand per theme; any other key: the given gold kind ("5m" when
// empty) and no tiles. A new record per call.
DemoHand demo_hand(const QString& theme_key, const QString& gold_kind = QStringLiteral("5m"));

// ---- colours and counts
// Cinnabar for characters, azure for dots, jade for anything else and for
// an empty hand (the first tile decides).
QColor suit_pigment(const TileList& hand);
int gold_leaf_count(double particle_density);  // clamp(42 d, 12, 64)
int feather_count(double particle_density);    // clamp(36 d, 12, 56)
// Every particle leaves within (1 - explosiveness) x lifetime.
inline double burst_window_sec(double lifetime, double explosiveness) { return (1.0 - explosiveness) * lifetime; }

// ---- where the tiles go
struct RowTile {
    QString kind;
    bool gold = false;
    double x = 0;  // along the row
    double u = 0;  // -1 at the left end ... +1 at the right end
};
// The first min(cap, hand size) tiles spaced `step` apart around x = 0.
// A tile is gold when its kind equals the gold kind (never for an empty
// gold kind); a tile without a kind is "1m".
std::vector<RowTile> row_layout(const TileList& hand, const QString& gold_kind, int cap, double step);
constexpr int FAN_MAX = 17;
constexpr double FAN_STEP = 0.595;
constexpr int SHOWCASE_MAX = 17;
constexpr double SHOWCASE_STEP = 0.44;
constexpr int SCROLL_MAX = 16;

// Letterbox bar height: 8 % of the screen height within 44-68 px.
double letterbox_px(double screen_h);

}  // namespace CinematicPlan

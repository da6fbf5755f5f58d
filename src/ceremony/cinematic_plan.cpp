/*
 * Turns a theme key, a speed multiplier and a hand into plain numbers and colours, holding no
 * scene objects and no state beyond one constant table. The staging table is built on first use
 * and read through a lookup by key; the title colours fall back to its first row when a key has no
 * row of its own. The hand helpers work on tile kinds as text, where the last letter is the suit.
 * Results other than the table's rows are built anew per call, so calls may come in any order.
 */
#include "cinematic_plan.h"

#include <QStringList>

#include <algorithm>

#include "ceremony_timing.h"
#include "dozidez_avezo.h"

using DA = DozidezAvezo;

namespace CinematicPlan {

// A delay of -1 marks a showcase the form does not have: the fan in the reduced form, the stage
// showcase in the full one. At m 0.65 the full form gives the fan 0.53 s, the title 0.81 s with a
// 0.22 s reveal, and 3.28 s in total.
Timeline timeline(double m, bool reduced) {
    Timeline t;
    t.full = !reduced;
    if (reduced) {
        t.title_delay = 0.15;
        t.title_reveal = 0.35;
        t.showcase_delay = 0.2;
        t.fan_delay = -1;
    } else {
        // The title comes at 0.52 and the fan at 0.34 of a show point at
        // 2.4 m.
        t.title_delay = 1.248 * m;
        t.title_reveal = 0.34 * m;
        t.fan_delay = 0.816 * m;
        t.showcase_delay = -1;
    }
    t.total_sec = CeremonyTiming::cinematic_sec(m, reduced);
    return t;
}

namespace {

QColor rgb(double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b), 1.0f); }

// The rows are filled by position, so their values must follow the field order of ThemeStaging. An
// invalid QColor() leaves the wheel accent to the theme record, and a last value of -1 means no
// table showcase.
std::vector<ThemeStaging> make_stagings() {
    const QColor gold_rim = DA::GOLD_300;
    const QColor gold_grade = rgb(1.06, 0.98, 0.86);
    const QColor gold_core = rgb(1.0, 0.88, 0.42);
    const QColor gold_edge = rgb(0.9, 0.34, 0.08);
    return {
        {QStringLiteral("sanjindao"), QStringLiteral("gold_bloom"), 0.35,
         {{0, 7.8f, 7.2f}, {0, 0.8f, 0}, 33},
         {{0, 6.2f, 6.0f}, {0, 1.1f, 0}, 29},
         2.2, 0.5, DA::GOLD_300, QColor(), gold_rim, gold_grade, gold_core, gold_edge, 1.65},
        {QStringLiteral("jinlong"), QStringLiteral("gold_bloom"), 0.3,
         {{-3.8f, 7.2f, 8.0f}, {0, 1.0f, 0}, 32},
         {{3.8f, 6.0f, 7.2f}, {0, 1.1f, 0}, 30},
         2.8, 0.35, DA::GOLD_300, QColor(), gold_rim, gold_grade, gold_core, gold_edge, 1.35},
        {QStringLiteral("jinque"), QStringLiteral("crimson_win"), 0.35,
         {{0, 6.8f, 8.0f}, {0, 1.4f, 0}, 32},
         {{0, 4.6f, 7.6f}, {0, 2.1f, -0.5f}, 34},
         2.4, 0.35, rgb(1.0, 0.82, 0.4), rgb(0.92, 0.28, 0.14), rgb(1.0, 0.52, 0.28), rgb(1.08, 0.92, 0.84),
         rgb(1.0, 0.82, 0.38), rgb(0.95, 0.24, 0.14), 1.55},
        {QStringLiteral("qingyise"), QStringLiteral("ink_night"), 0.3,
         {{-3.0f, 8.2f, 7.6f}, {0, 0.8f, 0}, 32},
         {{2.4f, 7.4f, 7.2f}, {0, 0.8f, 0}, 30},
         2.5, 0.35, rgb(0.64, 0.9, 1.0), rgb(0.18, 0.52, 0.78), rgb(0.56, 0.86, 1.0), rgb(0.86, 0.96, 1.08),
         rgb(0.62, 0.92, 1.0), rgb(0.14, 0.48, 0.72), -1},
        {QStringLiteral("baxian"), QStringLiteral("ink_night"), 0.3,
         {{0, 6.6f, 8.8f}, {0, 1.1f, 0}, 34},
         {{2.8f, 5.2f, 7.6f}, {0, 1.2f, 0}, 31},
         2.7, 0.35, rgb(0.56, 0.96, 0.84), rgb(0.2, 0.68, 0.54), rgb(0.46, 0.96, 0.82), rgb(0.9, 1.06, 0.98),
         rgb(0.58, 0.98, 0.82), rgb(0.2, 0.68, 0.48), -1},
    };
}

// Kept for the program's life, so the pointers and references the lookups hand out stay valid.
const std::vector<ThemeStaging>& stagings() {
    static const std::vector<ThemeStaging> all = make_stagings();
    return all;
}

TileList tiles_of(const QStringList& kinds) {
    TileList out;
    out.reserve(size_t(kinds.size()));
    int id = 1;
    for (const QString& k : kinds) out.push_back(Tile{id++, k.toStdString()});
    return out;
}

}  // namespace

const ThemeStaging* staging_of(const QString& theme_key) {
    for (const ThemeStaging& s : stagings()) {
        if (s.key == theme_key) return &s;
    }
    return nullptr;
}

const ThemeStaging& title_colours_of(const QString& theme_key) {
    const ThemeStaging* s = staging_of(theme_key);
    return s ? *s : stagings().front();
}

DemoHand demo_hand(const QString& theme_key, const QString& gold_kind) {
    const QString given = gold_kind.isEmpty() ? QStringLiteral("5m") : gold_kind;
    const auto split = [](const char* s) { return QString::fromLatin1(s).split(QLatin1Char(' ')); };
    if (theme_key == QLatin1String("sanjindao"))
        return {QStringLiteral("5m"), tiles_of(split("5m 5m 5m 1m 2m 3m 4p 5p 6p 7p 8p 9p 2s 3s 4s 8s 8s"))};
    if (theme_key == QLatin1String("jinlong"))
        return {QStringLiteral("9p"), tiles_of(split("9p 9p 9p 1m 2m 3m 4m 5m 6m 7m 8m 9m 3s 3s 3s 6p 6p"))};
    if (theme_key == QLatin1String("jinque"))
        return {QStringLiteral("1s"), tiles_of(split("1s 1s 2m 3m 4m 6m 7m 8m 2p 3p 4p 5s 6s 7s 8p 8p 8p"))};
    if (theme_key == QLatin1String("qingyise"))
        return {QStringLiteral("5m"), tiles_of(split("1m 1m 1m 2m 3m 4m 5m 5m 6m 7m 8m 4m 5m 6m 9m 9m 9m"))};
    if (theme_key == QLatin1String("baxian")) return {given, tiles_of(split("1f 2f 3f 4f 5f 6f 7f 8f"))};
    return {given, {}};
}

// Only the last letter counts: "7p" gives azure, while "3s" and the flower "1f" both end in jade.
QColor suit_pigment(const TileList& hand) {
    if (hand.empty()) return DA::JADE_500;
    const std::string kind = hand.front().kind.empty() ? std::string("1m") : hand.front().kind;
    switch (kind.back()) {
    case 'm': return DA::CINNABAR_500;
    case 'p': return DA::AZURE_500;
    default: return DA::JADE_500;
    }
}

int gold_leaf_count(double d) { return int(std::clamp(42.0 * d, 12.0, 64.0)); }
int feather_count(double d) { return int(std::clamp(36.0 * d, 12.0, 56.0)); }

// Centres the row: with 17 tiles and a step of 0.595 x runs from -4.76 to 4.76, and with 8 tiles
// at a step of 1 from -3.5 to 3.5, with no tile at 0. The divisor for u is held at 1 or more, so a
// single tile does not divide by zero.
std::vector<RowTile> row_layout(const TileList& hand, const QString& gold_kind, int cap, double step) {
    const int n = std::min(cap, int(hand.size()));
    std::vector<RowTile> out;
    out.reserve(size_t(std::max(0, n)));
    for (int i = 0; i < n; ++i) {
        RowTile t;
        t.kind = hand[size_t(i)].kind.empty() ? QStringLiteral("1m") : QString::fromStdString(hand[size_t(i)].kind);
        t.gold = !gold_kind.isEmpty() && t.kind == gold_kind;
        t.x = (i - (n - 1) / 2.0) * step;
        t.u = 2.0 * i / std::max(1, n - 1) - 1.0;
        out.push_back(t);
    }
    return out;
}

double letterbox_px(double screen_h) { return std::clamp(screen_h * 0.08, 44.0, 68.0); }

}  // namespace CinematicPlan

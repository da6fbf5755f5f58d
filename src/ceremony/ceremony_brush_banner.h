#pragma once
// CeremonyBrushBanner: the banner across the middle of the screen that key
// moments and wins share: a tinted ink-brush back, then either a calligraphy
// glyph drawn in by the brush shader or a large outlined text, and, under a
// glyph, a sub-line row of its own on the stage. The box fades in, holds and
// fades out; the sub-line row stays until the stage is cleared.
#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>

class QQuickItem;
class Tween;

class CeremonyBrushBanner {
public:
    CeremonyBrushBanner() = delete;

    static inline const QString BANNER_ART = QStringLiteral("assets/vfx/ink_brush_banner.png");
    static inline const QString GLYPH_DIR = QStringLiteral("assets/vfx/calligraphy/");
    static inline const QString BRUSH_SHADER = QStringLiteral("shaders/vfx/brush_reveal");
    // Glyphs whose art keeps its own colours; any other is drawn in the tint.
    static const QStringList FULL_ART_GLYPHS;

    static constexpr int TEXT_PX = 46;
    static constexpr double TEXT_OUTLINE_PX = 10;
    static constexpr int SUBLINE_PX = 18;
    static constexpr double SUBLINE_OUTLINE_PX = 6;
    static constexpr double FADE_IN_SEC = 0.14;
    static constexpr double FADE_OUT_SEC = 0.16;
    static constexpr double REVEAL_SEC = 0.24;

    struct Args {
        QString glyph_key;
        QString text;
        QColor tint;
        double hold_sec = 1.0;
        bool use_glyph = false;
        bool shift_right = false;  // leaves room for a win's cut-in
    };
    // What was built, for the caller and tests; items are owned by the stage.
    struct Pieces {
        QQuickItem* box = nullptr;
        QQuickItem* back = nullptr;      // null without the banner art
        QQuickItem* glyph = nullptr;     // null when the text form is shown
        QQuickItem* text = nullptr;      // the large text, null under a glyph
        QQuickItem* sub_line = nullptr;  // the row under a glyph, null when none
    };

    static bool is_full_art(const QString& glyph_key);
    // The box on a screen of that size: 24-78 % of the width (36-85 % when
    // shifted) and 24-62 % of the height.
    static QRectF box_rect(const QSizeF& screen, bool shift_right);
    // The sub-line row: the box's width, 59.5-65.5 % of the screen height.
    static QRectF sub_line_rect(const QSizeF& screen, bool shift_right);
    // The largest rectangle of the art's aspect inside the box, centred.
    static QRectF fit_rect(const QSizeF& art, const QRectF& box);
    // How long the box stays fully visible.
    static double hold_of(double hold_sec);

    // A row of rule, outlined text, rule, centred in row_rect, on parent.
    struct RowStyle {
        int text_px = SUBLINE_PX;
        QColor text_color = QColor(0xE8, 0xD4, 0xA2);  // GOLD_300
        QColor outline = QColor(0x12, 0x05, 0x0a);
        double outline_px = SUBLINE_OUTLINE_PX;
        double rule_w = 40, rule_h = 2, gap = 12;
        QColor rule_color;
    };
    static QQuickItem* spawn_rule_row(QQuickItem* parent, const QRectF& row_rect, const QString& text,
                                      const RowStyle& style);

    // Builds the banner on the stage; every tween comes from make_tween
    // (the director's tracked, scaled-channel tweens).
    static Pieces spawn(QQuickItem* stage, const QSizeF& screen, const Args& args,
                        const std::function<Tween*()>& make_tween);
};

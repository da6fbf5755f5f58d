#pragma once
// DozidezAvezo: the style library of every screen. Palette, font sizes and
// fonts, texture and icon lookup, the three interface shader materials, flat
// and textured style boxes, the global theme, safe-area margins. Static
// only. Everything returned is new and owned by the caller, except the
// cached fonts and the cached theme, which are shared.
//
// Fonts. Qt 6.4 has neither variable-font axes nor OpenType feature
// switches, so the weights are static faces: the packaged serif file when
// it is there, else the installed Noto Serif CJK SC, Bold (700) for
// headings and the nearest installed face to 550 for body text (Medium
// when installed, else Regular). Tabular figures come from a derived font
// shipped with the client, "Velmora Figures" (assets/fonts/
// VelmoraFigures-Bold.otf: Noto Serif CJK SC Bold's figures, each centred in
// one common advance width): get_tnum_font() lists it first and the heading
// font after it, so digits line up and every other character is the
// heading font's. The calligraphy font is the packaged brush file, else the
// installed LXGW WenKai, with the serif as glyph fallback. Glyphs are drawn
// with grey-scale antialiasing and no hinting (no sub-pixel colour fringes);
// Text items that show these fonts should use Text.NativeRendering rather
// than Qt Quick's distance-field text.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <QUrl>
#include <QVector4D>

#include <memory>

#include "style_box.h"
#include "ui_theme.h"

class QQuickItem;

class DozidezAvezo {
public:
    DozidezAvezo() = delete;

    // ---- palette
    static const QColor INK_900;
    static const QColor LACQUER_800;
    static const QColor LACQUER_600;
    static const QColor IVORY_100;
    static const QColor IVORY_400;
    static const QColor HAIRLINE;
    static const QColor HAIRLINE_STRONG;
    static const QColor GOLD_500;
    static const QColor GOLD_300;
    static const QColor CINNABAR_500;
    static const QColor JADE_500;
    static const QColor AZURE_500;
    static const QColor VIOLET_500;
    static const QColor COLOR_PANEL;
    static const QColor COLOR_PANEL_SOLID;
    static const QColor COLOR_CARD;
    static const QColor COLOR_GOLD;
    static const QColor COLOR_GOLD_DIM;
    static const QColor COLOR_GOLD_SOFT;
    static const QColor COLOR_TEXT;
    static const QColor COLOR_TEXT_MUTED;
    static const QColor COLOR_CRIMSON_BRIGHT;
    static const QColor COLOR_JADE_BRIGHT;

    // ---- font sizes, logical pixels
    static constexpr int FONT_MODAL_TITLE = 26;
    static constexpr int FONT_SECTION = 20;
    static constexpr int FONT_BUTTON = 18;
    static constexpr int FONT_BODY = 16;
    static constexpr int FONT_META = 14;

    // ---- font files, relative to the resource root
    static const QString FONT_PATH;              // "assets/fonts/NotoSerifSC-Bold.ttf"
    static const QString CALLIGRAPHY_FONT_PATH;  // "assets/fonts/MaShanZheng-Regular.ttf"
    static const QString TNUM_FONT_PATH;         // "assets/fonts/VelmoraFigures-Bold.otf"
    // Installed families used when the packaged files are missing.
    static const QString SERIF_FAMILY;        // "Noto Serif CJK SC"
    static const QString CALLIGRAPHY_FAMILY;  // "LXGW WenKai"
    static const QString TNUM_FAMILY;         // "Velmora Figures"

    // ---- lookups (no cache of their own)
    static QImage get_ui_tex(const QString& ui_name);  // assets/ui/<name>.png
    static QImage get_icon(const QString& name);       // assets/icons/icon_<name>.png
    // The URL of a shader's declaration (<path>.qml), empty when missing.
    static QUrl get_shader(const QString& shader_path);

    // ---- fonts (shared, cached)
    static QFont get_font();
    static QFont get_sans_font();
    static QFont get_tnum_font();
    static QFont get_calligraphy_font();

    // ---- interface shader materials: new ShaderEffect items (null when the
    // shader is missing). Their `time` follows the game clock's real channel.
    static QQuickItem* make_sheen_material(double strength = 0.42, double interval = 3.4, double speed = 0.44,
                                           QQuickItem* parent = nullptr);
    static QQuickItem* make_seal_cloud_material(double strength = 0.38, double interval = 3.2,
                                                QQuickItem* parent = nullptr);
    static QQuickItem* make_gradient_fade_material(int direction = 0,
                                                   const QColor& tint = QColor::fromRgbF(0.055f, 0.035f, 0.085f, 0.94f),
                                                   double fade_start = 0.28, double fade_end = 0.92,
                                                   QQuickItem* parent = nullptr);

    // An opaque sheet of `ink` under `item`'s own picture (a child at z -2,
    // `inset` inside its edges): whatever lies behind it then fails the
    // depth test and costs the software renderer nothing to draw. Only for
    // a box whose fill is all but opaque (what shows through it is then the
    // sheet instead of the background, at the fill's few per cent). Shown
    // only while the item's own opacity is 1, so that a fade looks as
    // before. True when `box` is such a box.
    static QQuickItem* add_opaque_backing(QQuickItem* item, const QColor& ink, double inset);
    static bool is_all_but_opaque(const StyleBox& box);

    // ---- flat style boxes
    static StyleBox make_panel_box(const QColor& bg = COLOR_PANEL, const QColor& border = COLOR_GOLD_DIM,
                                   double radius = 14, int border_w = 1, double pad_h = 16, double pad_v = 12);
    static StyleBox make_button_box(const QColor& bg, const QColor& border, double radius = 12, int border_w = 1,
                                    double pad_h = 16, double pad_v = 10);

    // ---- textured style boxes (flat fallbacks when the image is missing)
    static StyleBox make_imperial_panel_box(bool large = true, double pad_h = 24, double pad_v = 18,
                                            const QVector4D& modulate = {1, 1, 1, 1});
    static StyleBox make_imperial_button_box(const QString& variant, double pad_h = 18, double pad_v = 10,
                                             const QVector4D& modulate = {1, 1, 1, 1});

    // ---- theme and margins
    static std::shared_ptr<const UiTheme> build_theme();
    // The margins a container gets: the safe-area insets of the viewport's
    // visible size plus extra (left, top, right, bottom), truncated.
    static QMarginsF safe_area_margins(const QSizeF& viewport_size,
                                       const QVector4D& extra_pad = {12, 8, 12, 8});
    // Sets the container's four anchor margins (the container fills its
    // parent with anchors) to safe_area_margins of the viewport's size.
    // Nothing when either is missing.
    static void apply_safe_area_to_margin(QQuickItem* container, QQuickItem* viewport,
                                          const QVector4D& extra_pad = {12, 8, 12, 8});

    static void clear_caches();

private:
    static QFont serif_font(int weight);
    static QString load_font_family(const QString& path);
    static QQuickItem* make_shader_item(const QString& shader, const QVariantMap& props, QQuickItem* parent,
                                        bool follows_clock);
};

#pragma once
// The second half of the style library: stylers that dress a StyledButton
// the caller made in one of the fixed looks (gold, crimson, jade, royal
// blue, dark-gold secondary, pills, the close seal, call medallions, round
// icon buttons), the character portrait badge, and the pieces every modal
// panel is built from (header, scroll area, wrapped text) with the sizing
// rule the screens hosting a modal apply.
//
// Static only. A styler changes only the button it is given; a builder
// returns new items for the caller to own. Missing art never fails: the
// textured boxes fall back to flat ones, a missing image or icon leaves the
// look that stands without it.
//
// These are members of the style library in all but the header they are
// declared in: DozidezAvezo can take them over by deriving from this class.
#include <QColor>
#include <QMarginsF>
#include <QSizeF>
#include <QString>

#include <functional>

#include "dozidez_avezo.h"

class QObject;
class QQuickItem;
class StyledButton;

// The portrait badge: `root` is what the caller places; `portrait` (the
// bust under the frame) and `crown` (the same picture clipped to the top
// band, drawn over the frame) are images; `frame` the octagonal frame.
// `set_char` re-crops the badge for another character id.
struct PortraitBadge {
    QQuickItem* root = nullptr;
    QQuickItem* portrait = nullptr;
    QQuickItem* crown = nullptr;
    QQuickItem* frame = nullptr;
    std::function<void(const QString& char_id)> set_char;
};

// How a character's lobby cut-out sits in the badge: drawn width as a
// multiple of the badge size, the fraction of the drawn width at the clip's
// centre, the top offset as a fraction of the badge size.
struct PortraitCrop {
    double zoom = 2.1;
    double cx = 0.5;
    double y_shift = 0.01;
};

// The scroll area of a modal and the column inside it.
struct ModalScroll {
    QQuickItem* scroll = nullptr;
    QQuickItem* content = nullptr;
};

// The size and behaviour hints a modal builder attaches to its panel (as
// properties of the panel object) and the hosting screen reads.
struct ModalHints {
    QSizeF ratio{0.78, 0.82};       // modal_ratio
    double max_w = 1080;            // modal_max_w
    bool dismiss_on_backdrop = true;
    bool fullscreen_stage = false;  // honoured by the table screen only

    // The panel's hints, each absent one at its default.
    static ModalHints of(const QObject* panel);
    // Attaches all four hints to the panel.
    void attach_to(QObject* panel) const;
};

class DozidezAvezoStylers {
public:
    DozidezAvezoStylers() = delete;

    // ---- button stylers
    static void style_primary_gold_button(StyledButton* button);
    static void style_crimson_button(StyledButton* button);
    static void style_jade_button(StyledButton* button);
    static void style_royal_blue_hero_button(StyledButton* button);
    static void style_dark_gold_secondary_button(StyledButton* button);
    // A selectable pill; the accent never changes the look.
    static void style_pill_button(StyledButton* button, bool active = false,
                                  const QColor& accent = DozidezAvezo::COLOR_GOLD);
    static void style_close_button(StyledButton* button);
    // variant: "crimson", "gold", "jade", "violet", "azure" or "ink".
    static void style_call_medallion_button(StyledButton* button, const QString& variant, double sz = 84);
    static void style_circle_icon_button(StyledButton* button, const QString& icon_name, double sz = 48,
                                         const QString& tooltip = {});
    static void attach_icon_to_button(StyledButton* button, const QString& icon_name, int icon_px = 20);

    // ---- portrait badge
    static PortraitCrop portrait_crop(const QString& char_id);
    // The file the badge shows a character's bust from (resolved; empty
    // when the character has no cut-out), for a screen to prefetch.
    static QString portrait_picture_file(const QString& char_id);
    static PortraitBadge make_haitang_breakout_portrait(double sz = 72, const QString& char_id = QStringLiteral("linqing"),
                                                        QQuickItem* parent = nullptr);

    // ---- modal builders
    // The panel's size for a viewport: the arithmetic of
    // apply_responsive_modal_size with the viewport's safe-area insets given.
    static QSizeF responsive_modal_size(const QSizeF& viewport, const QMarginsF& safe, double width_ratio = 0.78,
                                        double height_ratio = 0.82, double max_width = 1080,
                                        const QSizeF& min_size = QSizeF(720, 480));
    // Sets the panel's minimum size (its implicit size) and its size from the
    // viewport's size and the settings' safe-area insets. Nothing when the
    // panel is missing.
    static void apply_responsive_modal_size(QQuickItem* panel, QQuickItem* viewport, double width_ratio = 0.78,
                                            double height_ratio = 0.82, double max_width = 1080,
                                            const QSizeF& min_size = QSizeF(720, 480));
    // The modal panel's own scale transform (named "ModalPanelScale"), that
    // a modal layer's entrance and exit animate; made on first request when
    // `create`, else null when it has none.
    static QObject* modal_panel_scale(QQuickItem* panel, bool create = false);
    // Centres the panel in an area of the given size, on whole pixels, with
    // its scale's pivot at the panel's centre.
    static void centre_modal(QQuickItem* panel, const QSizeF& area);
    // A column of the header row (stem, title, the extra item, a close seal
    // that runs on_close) and a thin rule. It fills its parent's width.
    static QQuickItem* make_modal_header(const QString& title_text, std::function<void()> on_close,
                                         QQuickItem* extra_ctrl = nullptr, QQuickItem* parent = nullptr);
    static ModalScroll make_modal_scroll(double separation = 14, QQuickItem* parent = nullptr);
    // A label that fills its parent's width and wraps at word boundaries
    // (inside long words when needed).
    static QQuickItem* make_wrapped_label(const QString& text_str, int font_size = DozidezAvezo::FONT_BODY,
                                          const QColor& color = DozidezAvezo::COLOR_TEXT, double line_spacing = 6,
                                          QQuickItem* parent = nullptr);
};

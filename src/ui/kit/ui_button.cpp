/*
 * Dresses a push button by variant name and animates it under the pointer. The constructor raises
 * the minimum size and applies the look; apply_variant first drops the overrides of the previous
 * look, then one branch sets the new ones and may make an overlay. Hover events end in hover_to,
 * which either sets the glow at once or runs a tween that scales the button and feeds show_glow.
 * _hover_val holds the last glow shown, so a new overlay or a new tween starts from it.
 */
#include "ui_button.h"

#include <QHoverEvent>
#include <QQuickItem>

#include <algorithm>

#include "dozidez_avezo.h"
#include "dozidez_avezo_stylers.h"
#include "game_clock.h"
#include "kit_clock.h"
#include "scene_factory.h"
#include "scene_handles.h"
#include "tween.h"

using DA = DozidezAvezo;
using DAS = DozidezAvezoStylers;
using S = StyledButton::State;

namespace {

PulseButton::PressFeel button_feel() {
    PulseButton::PressFeel f;
    f.down_scale = 0.95;
    f.down_sec = 0.08;
    f.down_ease = QEasingCurve::OutExpo;
    f.up_sec = 0.18;
    f.up_ease = QEasingCurve::OutBack;
    f.vibrate_ms = 10;
    return f;
}

}  // namespace

UiButton::UiButton(const QString& p_text, const QString& p_variant, const QSizeF& min_sz, QQuickItem* parent)
    : PulseButton(p_text, button_feel(), parent) {
    // Each side is raised on its own: a request of 96 x 30 gives 96 x 48.
    set_minimum_size(QSizeF(std::max(48.0, min_sz.width()), std::max(48.0, min_sz.height())));
    apply_variant(p_variant);
}

void UiButton::apply_variant(const QString& v) {
    _variant = v;
    // a look replaces whatever the last one set
    for (S s : {S::Normal, S::Hover, S::Pressed, S::Disabled}) {
        clear_box(s);
        clear_text_color(s);
    }
    set_outline(Qt::transparent, 0);
    set_font(DA::get_font());
    set_font_size(DA::FONT_BUTTON);
    // deleteLater frees the old overlay only once the event loop runs again, so it is detached
    // here to stop being drawn at once; otherwise it could show together with the new one.
    if (_shader_mat) {
        _shader_mat->setParentItem(nullptr);
        _shader_mat->deleteLater();
    }
    _shader_mat = nullptr;

    QQuickItem* mat = nullptr;
    if (v == QLatin1String("primary") || v == QLatin1String("danger")) {
        DAS::style_crimson_button(this);
        mat = DA::make_seal_cloud_material(0.42, 3.2, this);
    } else if (v == QLatin1String("jade")) {
        DAS::style_jade_button(this);
        mat = DA::make_seal_cloud_material(0.32, 3.8, this);
    } else if (v == QLatin1String("sapphire")) {
        DAS::style_royal_blue_hero_button(this);
    } else if (v == QLatin1String("ghost")) {
        const QString sec = QStringLiteral("secondary");
        set_box(S::Normal, DA::make_imperial_button_box(sec, 14, 8, QVector4D(0.95f, 0.95f, 0.98f, 0.72f)));
        set_box(S::Hover, DA::make_imperial_button_box(sec, 14, 8, QVector4D(1.16f, 1.12f, 1.04f, 0.94f)));
        set_box(S::Pressed, DA::make_imperial_button_box(sec, 14, 8, QVector4D(0.84f, 0.8f, 0.76f, 0.96f)));
        set_text_color(S::Normal, DA::IVORY_100);
        // Pressed and disabled text stay without an override after the reset above, so they take
        // the theme's colours.
        set_text_color(S::Hover, DA::GOLD_300);
    } else {
        DAS::style_dark_gold_secondary_button(this);
    }
    if (mat) {
        // an overlay over the button, inside its border
        SceneItem(mat).fill_parent();
        SceneFactory::set(mat, QStringLiteral("anchors.margins"), 2);
        // The overlay covers the button, so it must refuse mouse buttons for presses to reach the
        // button below.
        mat->setAcceptedMouseButtons(Qt::NoButton);
        // Carries the current glow over, so restyling a hovered button keeps its highlight.
        SceneFactory::set(mat, QStringLiteral("hover_glow"), _hover_val);
        _shader_mat = mat;
    }
}

void UiButton::show_glow(double v) {
    _hover_val = v;
    if (_shader_mat) SceneFactory::set(_shader_mat, QStringLiteral("hover_glow"), v);
}

void UiButton::hover_to(double target) {
    if (is_disabled() || reduce_motion() || !window()) {
        show_glow(target);
        return;
    }
    // Two live tweens would both write the scale and the glow, so the earlier one ends first.
    if (_hover_tw) _hover_tw->kill();
    Tween* tw = KitClock::of(this)->create_tween(GameClock::Channel::Scaled);
    tw->bind_to(this);
    setTransformOrigin(QQuickItem::Center);
    tw->tween_property(this, "scale", target > 0 ? 1.028 : 1.0, 0.18).set_easing(QEasingCurve::OutExpo);
    if (_shader_mat) {
        // Runs beside the scale step, not after it, and starts from the glow now shown: leaving at
        // 0.6 fades from 0.6 to 0.
        tw->parallel()
            .tween_method([this](double v) { show_glow(v); }, _hover_val, target, 0.2)
            .set_easing(QEasingCurve::OutExpo);
    }
    _hover_tw = tw;
}

void UiButton::hoverEnterEvent(QHoverEvent* e) {
    StyledButton::hoverEnterEvent(e);
    hover_to(1.0);
}

void UiButton::hoverLeaveEvent(QHoverEvent* e) {
    StyledButton::hoverLeaveEvent(e);
    hover_to(0.0);
}

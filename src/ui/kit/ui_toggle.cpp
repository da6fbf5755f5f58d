/*
 * Builds a two-state button in one of two looks, a bookmark with seal, smoke and lettering or a
 * pill with a dot and label, and switches it between on and off. The constructor makes the parts
 * of one look only, so the methods shared by both test for the mode or for the part. set_active is
 * where the state becomes visible: it restyles at once and, for the bookmark, adds a stamp and a
 * swing when the state really changed.
 */
#include "ui_toggle.h"

#include <QVector3D>

#include <algorithm>

#include "game_clock.h"
#include "kit_clock.h"
#include "juice_manager.h"
#include "outlined_text_item.h"
#include "particle_emitter_2d.h"
#include "resource_locator.h"
#include "scene_factory.h"
#include "scene_handles.h"
#include "style_box_item.h"

using DA = DozidezAvezo;
using S = StyledButton::State;

namespace {

// A free function, because the base class takes the result as a constructor argument, before any
// member of the toggle exists.
PulseButton::PressFeel toggle_feel() {
    PulseButton::PressFeel f;
    f.down_scale = 0.94;
    f.down_sec = 0.08;
    f.down_ease = QEasingCurve::OutExpo;
    f.up_sec = 0.14;
    f.up_ease = QEasingCurve::OutExpo;
    f.vibrate_ms = 8;
    return f;
}

QUrl ui_tex_url(const QString& key) { return ResourceLocator::url(QStringLiteral("assets/ui/%1.png").arg(key)); }

StyleBox dot_box(const QColor& fill, const QColor& border) { return DA::make_button_box(fill, border, 2, 1, 0, 0); }

}  // namespace

UiToggle::UiToggle(const QString& label_text, const QString& tip, const QColor& p_accent, const QSizeF& min_sz,
                   bool bookmark_mode, QQuickItem* parent)
    : PulseButton(QString(), toggle_feel(), parent), _bookmark_mode(bookmark_mode), _accent_color(p_accent) {
    set_tooltip(tip);
    // Each side is raised to 48 on its own: a request of 30 × 60 becomes 48 × 60.
    _min = QSizeF(std::max(48.0, min_sz.width()), std::max(48.0, min_sz.height()));
    set_minimum_size(_min);
    // the swing: a rotation of its own, about the hanging point
    _swing = SceneFactory::create(QStringLiteral("Rotation"), this, {{"angle", 0.0}});
    SceneFactory::append(this, QStringLiteral("transform"), _swing);
    if (bookmark_mode)
        build_bookmark(label_text);
    else
        build_pill(label_text);
    // Must come after the build call: it gives the parts their first colours and boxes, and would
    // find none of them earlier.
    set_active(false);
}

void UiToggle::build_bookmark(const QString& text) {
    // no plate of its own: the seal and the character are the look
    for (S s : {S::Normal, S::Hover, S::Pressed}) set_box(s, StyleBox());
    SceneItem seal(SceneFactory::create(QStringLiteral("Image"), this,
                                        {{"fillMode", 1 /* PreserveAspectFit */}, {"smooth", true}, {"visible", false}}));
    SceneFactory::set(seal.object(), QStringLiteral("anchors.fill"), QVariant::fromValue<QObject*>(this));
    // The four side margins below take precedence over this general one. They follow the minimum
    // size, each axis by its own length: with a minimum of 60 × 100 the seal is inset 4.8 left and
    // right and 8 above and below.
    SceneFactory::set(seal.object(), QStringLiteral("anchors.margins"), 0.08 * std::min(_min.width(), _min.height()));
    SceneFactory::set(seal.object(), QStringLiteral("anchors.leftMargin"), 0.08 * _min.width());
    SceneFactory::set(seal.object(), QStringLiteral("anchors.rightMargin"), 0.08 * _min.width());
    SceneFactory::set(seal.object(), QStringLiteral("anchors.topMargin"), 0.08 * _min.height());
    SceneFactory::set(seal.object(), QStringLiteral("anchors.bottomMargin"), 0.08 * _min.height());
    const QUrl url = ui_tex_url(QStringLiteral("ui_seal_btn_cinnabar"));
    // Without a texture the image keeps no source, and the lettering alone carries the look.
    if (!url.isEmpty()) seal.set("source", url);
    seal.item()->setAcceptedMouseButtons(Qt::NoButton);
    seal.item()->setTransformOrigin(QQuickItem::Center);
    seal.object()->setObjectName(QStringLiteral("ToggleSeal"));
    _seal_bg = seal.item();

    auto* smoke = new ParticleEmitter2D(this);
    smoke->setObjectName(QStringLiteral("ToggleSmoke"));
    smoke->setPosition(QPointF(_min.width() / 2, 10));
    smoke->set_amount(10);
    smoke->set_lifetime(1.5);
    smoke->set_material(JuiceManager::make_additive_material());
    smoke->set_texture(JuiceManager::particle_texture());
    smoke->set_emission_box(QSizeF(8, 3));
    // y grows downward, so the negative values here and in the gravity send the smoke up.
    smoke->set_direction(QPointF(0.15, -1));
    smoke->set_spread(22);
    smoke->set_initial_speed(14, 30);
    smoke->set_gravity(QPointF(0, -8));
    smoke->set_scale_range(0.07, 0.18);
    smoke->set_color(QColor::fromRgbF(1.0f, 0.78f, 0.34f, 0.62f));
    _smoke = smoke;

    auto* lbl = new OutlinedTextItem(this);
    QFont f = DA::get_calligraphy_font();
    f.setPixelSize(24);
    lbl->set_font(f);
    lbl->set_text(text);
    SceneItem(lbl).fill_parent();
    _lbl = lbl;
}

void UiToggle::build_pill(const QString& text) {
    SceneItem row = Scene::item(this);
    row.fill_parent();
    row.item()->setAcceptedMouseButtons(Qt::NoButton);
    _pill_row = row.item();
    SceneItem dot_holder = Scene::item(row.item());
    dot_holder.set_size(8, 8);
    _dot = new StyleBoxItem(dot_box(Qt::transparent, DA::GOLD_300), dot_holder.item());
    auto* lbl = new OutlinedTextItem(row.item());
    QFont f = DA::get_sans_font();
    f.setPixelSize(DA::FONT_META);
    lbl->set_font(f);
    lbl->set_text(text);
    _lbl = lbl;
    // A label that changes width has to be centred again together with its dot.
    connect(lbl, &QQuickItem::implicitWidthChanged, this, &UiToggle::layout_pill);
    // the natural width: indicator, spacing, label and the plaque's padding
    const QSizeF natural(8 + 8 + lbl->implicitWidth() + 24, std::max(lbl->implicitHeight() + 12, 0.0));
    // A label 40 wide gives 8 + 8 + 40 + 24 = 80, and layout_pill then leaves 12 free on either
    // side. The minimum still applies to shorter labels.
    setImplicitSize(std::max(_min.width(), natural.width()), std::max(_min.height(), natural.height()));
    layout_pill();
}

void UiToggle::layout_pill() {
    if (!_pill_row || !_lbl || !_dot) return;
    const double w = width(), h = height();
    const double lw = _lbl->implicitWidth(), lh = _lbl->implicitHeight();
    const double total = 8 + 8 + lw;
    const double x0 = (w - total) / 2;
    // The dot sits in a holder of 8 × 8, so it is the holder that moves. In a pill 80 wide with a
    // label of 40, it goes to x = 12 and the label to 28, past the dot and a gap of 8.
    _dot->parentItem()->setPosition(QPointF(x0, (h - 8) / 2));
    _lbl->setPosition(QPointF(x0 + 16, (h - lh) / 2));
    _lbl->setSize(QSizeF(lw, lh));
}

void UiToggle::geometryChange(const QRectF& now, const QRectF& old) {
    PulseButton::geometryChange(now, old);
    // The pivot is the middle of the top edge, 4 down, and has to follow the width: at 100 wide it
    // is (50, 4). The test covers a resize that arrives before the constructor has made the
    // rotation.
    if (_swing) SceneFactory::set(_swing, QStringLiteral("origin"), QVector3D(float(width() / 2), 4, 0));
    if (!_bookmark_mode) layout_pill();
}

void UiToggle::set_active(bool v) {
    const bool changed = v != _active;
    _active = v;
    // Repeating the current state, being in no window or reduced motion all lead straight to the
    // final look.
    const bool animate = changed && window() && !reduce_motion();
    if (_bookmark_mode) {
        if (_seal_bg) {
            // Switching off hides the seal at once; only its appearance is animated.
            _seal_bg->setVisible(v);
            if (v && animate) {
                if (_stamp_tw) _stamp_tw->kill();
                // The stamp starts oversized and faint and settles to full size in 0.22 s. The
                // opacity runs alongside and is done after 0.16 s; without parallel() it would
                // wait for the scale to finish.
                _seal_bg->setScale(1.58);
                _seal_bg->setOpacity(0.25);
                Tween* tw = KitClock::of(this)->create_tween(GameClock::Channel::Scaled);
                tw->bind_to(_seal_bg);
                tw->tween_property(_seal_bg, "scale", 1.0, 0.22).set_easing(QEasingCurve::OutExpo);
                tw->parallel().tween_property(_seal_bg, "opacity", 1.0, 0.16).set_easing(QEasingCurve::OutExpo);
                _stamp_tw = tw;
            } else if (!animate) {
                // Puts the seal at rest, also when a stamp is still running, since a killed tween
                // would leave it half scaled. An animated switch to off enters neither branch: the
                // seal is hidden by then, and the next stamp sets its own start values.
                if (_stamp_tw) _stamp_tw->kill();
                _seal_bg->setScale(1.0);
                _seal_bg->setOpacity(1.0);
            }
        }
        if (animate && _swing) {
            if (_swing_tw) _swing_tw->kill();
            Tween* tw = KitClock::of(this)->create_tween(GameClock::Channel::Scaled);
            tw->bind_to(_swing);
            // Three steps in sequence, 0.35 s in all: a swing out, a smaller one back and then
            // rest, in opposite directions for on and off. The angle is not reset after the kill,
            // so a quick second switch goes on from where the bookmark hangs.
            tw->tween_property(_swing, "angle", v ? -5.2 : 4.2, 0.09).set_easing(QEasingCurve::OutExpo);
            tw->tween_property(_swing, "angle", v ? 2.4 : -1.8, 0.12).set_easing(QEasingCurve::InOutSine);
            tw->tween_property(_swing, "angle", 0.0, 0.14).set_easing(QEasingCurve::OutExpo);
            _swing_tw = tw;
        }
        if (_smoke) {
            _smoke->set_clock(KitClock::of(this));
            // Reduced motion is read at each call, so a changed preference reaches the smoke with
            // the next set_active, even one that repeats the state. The emitter is touched only if
            // its own state differs.
            const bool smoke_on = v && !reduce_motion();
            if (smoke_on != _smoke->emitting()) _smoke->set_emitting(smoke_on);
        }
        if (_lbl) {
            if (v) {
                _lbl->set_color(QColor(0xfe, 0xf3, 0xc7));
                _lbl->set_outline(QColor(0x4a, 0x08, 0x06), 4);
            } else {
                _lbl->set_color(QColor::fromRgbF(0.76f, 0.64f, 0.4f, 0.78f));
                _lbl->set_outline(QColor(0x08, 0x06, 0x08), 3);
            }
        }
        return;
    }
    const QString sec = QStringLiteral("secondary");
    if (v) {
        const StyleBox on = DA::make_imperial_button_box(QStringLiteral("jade"), 12, 6, QVector4D(1, 1, 1, 1));
        // Normal and pressed share a box when on, and only hover is brighter; when off, it is
        // hover and pressed that share the lit one.
        set_box(S::Normal, on);
        set_box(S::Pressed, on);
        set_box(S::Hover, DA::make_imperial_button_box(QStringLiteral("jade"), 12, 6, QVector4D(1.12f, 1.08f, 1.02f, 1)));
        if (_dot) _dot->set_box(dot_box(DA::GOLD_300, DA::IVORY_100));
        if (_lbl) _lbl->set_color(DA::GOLD_300);
    } else {
        set_box(S::Normal, DA::make_imperial_button_box(sec, 12, 6, QVector4D(0.9f, 0.92f, 0.96f, 0.86f)));
        const StyleBox lit = DA::make_imperial_button_box(sec, 12, 6, QVector4D(1.12f, 1.08f, 1.02f, 0.94f));
        set_box(S::Hover, lit);
        set_box(S::Pressed, lit);
        // A copy, so that lowering the alpha leaves the shared palette colour alone.
        QColor fill = DA::IVORY_400;
        fill.setAlphaF(0.25f);
        if (_dot) _dot->set_box(dot_box(fill, QColor::fromRgbF(0.79f, 0.66f, 0.42f, 0.28f)));
        if (_lbl) _lbl->set_color(DA::IVORY_400);
    }
}

/*
 * Joins a caption, a Templates slider and a readout into one row and keeps them in step. The
 * slider holds the only copy of the value: set_value and drags both change it there, and its
 * valueChanged leads to on_value, which refreshes the readout and reports. Layout runs in two
 * stages: relayout divides the row among the three, then place_parts puts track, fill and handle
 * inside the slider. place_parts also runs alone when only the slider's position moves.
 */
#include "ui_slider.h"

#include <algorithm>
#include <cmath>

#include "dozidez_avezo.h"
#include "scene_factory.h"
#include "scene_handles.h"
#include "style_box_item.h"

using DA = DozidezAvezo;

namespace {

constexpr double ROW_MIN_H = 48, SPACING = 12, CAPTION_MIN_W = 130, VALUE_MIN_W = 54;
constexpr double SLIDER_MIN_W = 140, SLIDER_MIN_H = 32, TRACK_H = 6, HANDLE = 18;

QFont sized(QFont f, int px) {
    f.setPixelSize(px);
    return f;
}

StyleBox bar(const QColor& c) {
    StyleBox b = DA::make_button_box(c, Qt::transparent, 2, 0, 0, 2);
    b.content_margins = QMarginsF(0, 2, 0, 2);
    return b;
}

}  // namespace

// Rounding matters because 0.29 × 100 comes out just below 29 in doubles, and the cast alone would
// show 28%. Halves go away from zero, so 0.125 shows 13%.
QString UiSlider::percent_text(double v) { return QStringLiteral("%1%").arg(int(std::lround(v * 100.0))); }

UiSlider::UiSlider(const QString& label_text, double initial, double min_v, double max_v, double step_v,
                   QQuickItem* parent)
    : QQuickItem(parent) {
    setAcceptedMouseButtons(Qt::NoButton);
    _caption = Scene::text(this, label_text,
                           {{"font", sized(DA::get_sans_font(), DA::FONT_BODY)},
                            {"color", DA::IVORY_100},
                            {"textFormat", Qt::PlainText},
                            {"verticalAlignment", Qt::AlignVCenter},
                            {"renderType", 1}})
                   .item();
    _caption->setObjectName(QStringLiteral("SliderCaption"));

    _slider = qobject_cast<QQuickItem*>(SceneFactory::create(
        QStringLiteral("QtQuick.Templates/Slider"), this,
        {{"from", min_v}, {"to", max_v}, {"stepSize", step_v}, {"value", initial},
         {"snapMode", 1 /* SnapAlways */}, {"focusPolicy", 0 /* NoFocus */}}));
    _slider->setObjectName(QStringLiteral("SliderControl"));
    // the kit's parts: a dark track, the gold fill up to the value, a handle
    _track = Scene::item(_slider).item();
    new StyleBoxItem(bar(QColor::fromRgbF(0.16f, 0.2f, 0.28f, 0.85f)), _track);
    _fill = Scene::item(_track).item();
    new StyleBoxItem(bar(DA::GOLD_500), _fill);
    // The template handles the input but does not move the handle to the value; that is left to
    // place_parts, which therefore has to run after each change of position or size.
    SceneFactory::set(_slider, QStringLiteral("background"), QVariant::fromValue<QObject*>(_track.data()));
    _handle = Scene::rectangle(_slider, DA::GOLD_300,
                               {{"radius", HANDLE / 2}, {"border.color", DA::INK_900}, {"border.width", 2}})
                  .item();
    _handle->setSize(QSizeF(HANDLE, HANDLE));
    SceneFactory::set(_slider, QStringLiteral("handle"), QVariant::fromValue<QObject*>(_handle.data()));

    _value_lbl = Scene::text(this, QString(),
                             {{"font", sized(DA::get_tnum_font(), DA::FONT_BODY)},
                              {"color", DA::GOLD_300},
                              {"textFormat", Qt::PlainText},
                              {"horizontalAlignment", Qt::AlignRight},
                              {"verticalAlignment", Qt::AlignVCenter},
                              {"renderType", 1}})
                     .item();
    _value_lbl->setObjectName(QStringLiteral("SliderValue"));
    // the readout of the value as passed, before any change is reported
    SceneFactory::set(_value_lbl, QStringLiteral("text"), percent_text(initial));

    // Connected only now, after the slider has its range and first value, so that setting those up
    // does not reach on_value.
    SceneFactory::connect(_slider, "valueChanged", this, [this](const QVariantList&) { on_value(); });
    SceneFactory::connect(_slider, "visualPositionChanged", this, [this](const QVariantList&) { place_parts(); });
    connect(_slider, &QQuickItem::widthChanged, this, &UiSlider::place_parts);
    connect(_slider, &QQuickItem::heightChanged, this, &UiSlider::place_parts);
    connect(_caption, &QQuickItem::implicitWidthChanged, this, &UiSlider::relayout);
    connect(_value_lbl, &QQuickItem::implicitWidthChanged, this, &UiSlider::relayout);
    relayout();
}

QString UiSlider::readout() const { return SceneFactory::get(_value_lbl, QStringLiteral("text")).toString(); }

double UiSlider::value() const { return SceneFactory::get(_slider, QStringLiteral("value")).toDouble(); }

// The change comes back through valueChanged, so value_changed_cb is emitted for the owner's own
// calls too. Setting the value it already has changes nothing and emits nothing, which ends the
// loop when a listener writes the same value back.
void UiSlider::set_value(double v) { SceneFactory::set(_slider, QStringLiteral("value"), v); }

void UiSlider::on_value() {
    const double v = value();
    SceneFactory::set(_value_lbl, QStringLiteral("text"), percent_text(v));
    emit value_changed_cb(v);
}

void UiSlider::geometryChange(const QRectF& now, const QRectF& old) {
    QQuickItem::geometryChange(now, old);
    if (now.size() != old.size()) relayout();
}

void UiSlider::relayout() {
    if (!_caption || !_slider || !_value_lbl) return;
    const double cap_w = std::max(CAPTION_MIN_W, _caption->implicitWidth());
    // The minimum keeps the slider's width steady while the readout's digits change, for example
    // from 5% to 100%, as long as the text fits in 54.
    const double val_w = std::max(VALUE_MIN_W, _value_lbl->implicitWidth());
    const double h = std::max({ROW_MIN_H, _caption->implicitHeight(), SLIDER_MIN_H});
    setImplicitSize(cap_w + val_w + SLIDER_MIN_W + 2 * SPACING, h);
    const double rh = std::max(h, height());
    // The slider takes what the other two leave: a row 400 wide with both texts at their minimum
    // gives 400 - 130 - 54 - 24 = 192. Below the implicit width (348 in that case) it stays at 140
    // and the readout extends past the row's right edge.
    const double slider_w = std::max(SLIDER_MIN_W, width() - cap_w - val_w - 2 * SPACING);
    _caption->setPosition(QPointF(0, 0));
    _caption->setSize(QSizeF(cap_w, rh));
    _slider->setPosition(QPointF(cap_w + SPACING, (rh - SLIDER_MIN_H) / 2));
    _slider->setSize(QSizeF(slider_w, SLIDER_MIN_H));
    _value_lbl->setPosition(QPointF(cap_w + SPACING + slider_w + SPACING, 0));
    _value_lbl->setSize(QSizeF(val_w, rh));
    place_parts();
}

void UiSlider::place_parts() {
    if (!_slider || !_track || !_fill || !_handle) return;
    const double w = _slider->width(), h = _slider->height();
    const double pos = SceneFactory::get(_slider, QStringLiteral("visualPosition")).toDouble();
    // The handle's left edge can move over the width less one handle, and the track starts half a
    // handle in, so the fill ends under the handle's centre. At width 140 and position 0.8, travel
    // is 122 and the fill 97.6 long; it ends at 9 + 97.6 = 106.6, which is also the centre of a
    // handle placed at 97.6.
    const double travel = std::max(0.0, w - HANDLE);
    _track->setPosition(QPointF(HANDLE / 2, (h - TRACK_H) / 2));
    _track->setSize(QSizeF(travel, TRACK_H));
    _fill->setPosition(QPointF(0, 0));
    _fill->setSize(QSizeF(travel * std::clamp(pos, 0.0, 1.0), TRACK_H));
    _handle->setPosition(QPointF(travel * std::clamp(pos, 0.0, 1.0), (h - HANDLE) / 2));
}

#pragma once
// UiToggle: an on/off button in one of two looks. The pill: a plaque with a
// small square indicator and a text label. The bookmark: a hanging seal tag
// with one calligraphy character, a cinnabar seal stamped in when it turns
// on, a swing like a hanging tag on every change, and a wisp of embers while
// on. The toggle never flips itself: its owner flips its own state on press
// and calls set_active to show it.
//
// The swing is a Rotation transform of its own about (width / 2, 4), so the
// press pulse (scale 0.94 about the centre, the click cue and an 8 ms
// vibration; back in 0.14 s) keeps its centre. Stamp, swing and smoke need
// a change, a window and reduce_motion off (the smoke only reduce_motion
// off); the look itself is applied on every call.
#include <QColor>
#include <QPointer>
#include <QSizeF>
#include <QString>

#include "dozidez_avezo.h"
#include "outlined_text_item.h"
#include "particle_emitter_2d.h"
#include "pulse_button.h"
#include "style_box_item.h"

class UiToggle : public PulseButton {
    Q_OBJECT
public:
    explicit UiToggle(const QString& label_text = {}, const QString& tip = {},
                      const QColor& p_accent = DozidezAvezo::JADE_500, const QSizeF& min_sz = QSizeF(92, 48),
                      bool bookmark_mode = false, QQuickItem* parent = nullptr);

    void set_active(bool v);
    bool active() const { return _active; }
    bool bookmark_mode() const { return _bookmark_mode; }
    QColor accent_color() const { return _accent_color; }

    // Parts, for the screens' tests: the seal (bookmark), the ember emitter
    // (bookmark), the label, the indicator's style box (pill), the swing's
    // Rotation and the running stamp and swing tweens.
    QQuickItem* seal_bg() const { return _seal_bg; }
    ParticleEmitter2D* smoke() const { return _smoke; }
    OutlinedTextItem* label() const { return _lbl; }
    StyleBoxItem* dot() const { return _dot; }
    QObject* swing() const { return _swing; }
    Tween* stamp_tween() const { return _stamp_tw; }
    Tween* swing_tween() const { return _swing_tw; }

protected:
    void geometryChange(const QRectF& now, const QRectF& old) override;

private:
    void build_bookmark(const QString& text);
    void build_pill(const QString& text);
    void layout_pill();

    bool _active = false;
    bool _bookmark_mode = false;
    QColor _accent_color;
    QSizeF _min;
    QPointer<QQuickItem> _seal_bg;
    QPointer<ParticleEmitter2D> _smoke;
    QPointer<OutlinedTextItem> _lbl;
    QPointer<QQuickItem> _pill_row;
    QPointer<StyleBoxItem> _dot;
    QPointer<QObject> _swing;
    QPointer<Tween> _stamp_tw, _swing_tw;
};

#pragma once
// UiChip: a small selectable button, made by the segmented row. Selected it
// shows the jade plaque with gold text; not selected the muted secondary
// plaque. It never changes its own selection when pressed: its owner calls
// set_selected.
//
// Pressed down: scale 0.96 in 0.08 s and the click cue (no vibration);
// released: back to 1 in 0.14 s, both exponential ease-out.
#include <QString>

#include "pulse_button.h"

class UiChip : public PulseButton {
    Q_OBJECT
public:
    // At least 68 wide and 40 high (min_h when larger); body-size text from
    // min_h 46 up, meta-size below.
    explicit UiChip(const QString& p_text = {}, bool selected = false, double min_h = 48.0,
                    QQuickItem* parent = nullptr);

    void set_selected(bool sel);
    bool is_selected() const { return _selected; }

private:
    bool _selected = false;
};

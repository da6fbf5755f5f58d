#pragma once
// UiSlider: a labelled slider with a percentage readout. A caption, the
// slider (Qt Quick Templates' Slider, which has no look of its own, dressed
// in the kit's track, gold fill and handle, snapping to the step while
// dragged) and the readout: round(value × 100) followed by "%", whatever the
// range. Every change of the value updates the readout first and then emits
// value_changed_cb, also for each step of a drag; construction emits
// nothing. The row itself ignores pointer input.
#include <QPointer>
#include <QQuickItem>
#include <QString>


class UiSlider : public QQuickItem {
    Q_OBJECT
public:
    explicit UiSlider(const QString& label_text = {}, double initial = 0.8, double min_v = 0.0, double max_v = 1.0,
                      double step_v = 0.05, QQuickItem* parent = nullptr);

    // The Templates Slider (from, to, stepSize, value).
    QQuickItem* slider() const { return _slider; }
    QQuickItem* caption() const { return _caption; }
    QQuickItem* value_lbl() const { return _value_lbl; }
    QString readout() const;
    double value() const;
    void set_value(double v);

    static QString percent_text(double v);

signals:
    void value_changed_cb(double val);

protected:
    void geometryChange(const QRectF& now, const QRectF& old) override;

private:
    void relayout();
    void place_parts();
    void on_value();

    QPointer<QQuickItem> _caption;
    QPointer<QQuickItem> _slider;
    QPointer<QQuickItem> _value_lbl;
    QPointer<QQuickItem> _track, _fill, _handle;
};

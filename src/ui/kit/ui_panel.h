#pragma once
// UiPanel: a panel on the style library's lacquered frame with an optional
// accent tint. Its content is its child items: each is laid over the inner
// area (the panel less its paddings). The panel sizes itself to its largest
// child's implicit size plus the paddings; a size the caller sets stays as
// long as the content fits in it (the children stretch with it), and grows
// when the content outgrows it.
//
// A solid panel with radius 16 or more uses the large frame, with paddings
// of at least 24 × 18; every other panel the small frame with the paddings
// as given. An accent of alpha above 0.05 that is neither exactly GOLD_500
// nor exactly HAIRLINE tints the frame slightly toward it (each channel
// within 0.9625 … 1.0375); the accent is never drawn as a border.
#include <QColor>
#include <QMetaObject>
#include <QPointer>
#include <QQuickItem>
#include <QVector4D>

#include <vector>

#include "style_box.h"

class StyleBoxItem;

class UiPanel : public QQuickItem {
    Q_OBJECT
public:
    explicit UiPanel(int p_radius = 12, int p_pad_h = 14, int p_pad_v = 10, bool p_solid = false,
                     const QColor& p_border = QColor(0, 0, 0, 0), QQuickItem* parent = nullptr);
    ~UiPanel() override;

    int radius = 12;
    int pad_h = 14;
    int pad_v = 10;
    bool solid = false;
    QColor accent_border = QColor(0, 0, 0, 0);

    // Restyles from the fields above; call it again after changing one.
    void apply_style();

    bool is_large() const { return solid && radius >= 16; }
    // What apply_style decided: the frame's modulate and the paddings in use.
    QVector4D tint() const { return _tint; }
    QMarginsF paddings() const { return _pads; }
    const StyleBox& box() const;
    // The tint an accent gives on a base alpha (the arithmetic of apply_style).
    static QVector4D accent_tint(const QColor& accent, bool solid);

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& now, const QRectF& old) override;

private:
    void relayout();
    void watch(QQuickItem* child);

    StyleBoxItem* _bg = nullptr;
    QVector4D _tint{1, 1, 1, 1};
    QMarginsF _pads;
    bool _laying_out = false;
};

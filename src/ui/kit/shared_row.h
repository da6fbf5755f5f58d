#pragma once
// SharedRow: a horizontal row whose cells share its width equally (each at
// least its own implicit width), with a fixed spacing, all as tall as the
// tallest. The row's implicit size is its cells' implicit widths and the
// spacings by the tallest cell; it ignores pointer input itself. The
// segmented row and the tab bar are built on it.
#include <QQuickItem>

class SharedRow : public QQuickItem {
    Q_OBJECT
public:
    explicit SharedRow(double spacing, QQuickItem* parent = nullptr);
    double spacing() const { return _spacing; }

    // Adds a cell at the end; removes every cell at once from the row and
    // frees them later (a cell may be the sender of the signal being
    // handled).
    void add_cell(QQuickItem* cell);
    void clear_cells();
    void relayout();

protected:
    void geometryChange(const QRectF& now, const QRectF& old) override;

private:
    double _spacing;
    bool _laying_out = false;
};

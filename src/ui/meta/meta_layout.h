#pragma once
// MetaLayout: the small layout pieces the meta panels are built from. A
// stack lays its visible child items out in one of three ways and sizes
// itself to them:
//   Column  children top to bottom, each as wide as the stack;
//   Split   children side by side sharing the width equally;
//   Row     children side by side; those marked "ml_fixed" keep their own
//           width, the others share what is left.
// A stack inside another stack (or inside a scroll column) follows its
// parent's width. Children are watched for size changes and unwatched when
// the stack goes (their notices must not reach a dying stack).
#include <QColor>
#include <QList>
#include <QMetaObject>
#include <QQuickItem>
#include <QString>

#include "dozidez_avezo.h"

class MetaStack : public QQuickItem {
    Q_OBJECT
public:
    enum class Mode { Column, Split, Row };
    MetaStack(Mode mode, double spacing, QQuickItem* parent);
    ~MetaStack() override;

    void relayout();
    Mode mode() const { return _mode; }

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& now, const QRectF& old) override;

private:
    void watch(QQuickItem* child);
    Mode _mode;
    double _spacing;
    bool _laying_out = false;
    QList<QMetaObject::Connection> _links;
};

namespace MetaLayout {
QQuickItem* vstack(QQuickItem* parent, double spacing = 12);
QQuickItem* hsplit(QQuickItem* parent, double spacing = 12);
QQuickItem* hrow(QQuickItem* parent, double spacing = 12);
// A card: a flat box behind a column inside 16 × 14 paddings; returns the
// column (the card is its parent).
QQuickItem* card(QQuickItem* parent, const QColor& border, const QString& name = {});
// A plain-text label (never markup) and a wrapping one that fills the width.
QQuickItem* label(QQuickItem* parent, const QString& text, int px = DozidezAvezo::FONT_BODY,
                  const QColor& color = DozidezAvezo::COLOR_TEXT, bool heading = false);
QQuickItem* wrapped(QQuickItem* parent, const QString& text, int px = DozidezAvezo::FONT_BODY,
                    const QColor& color = DozidezAvezo::COLOR_TEXT);
// Keeps the item as wide as its parent item.
void follow_width(QQuickItem* item);
}  // namespace MetaLayout

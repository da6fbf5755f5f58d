/*
 * Paints a small picture at fixed pixel offsets, mostly around the middle of the area it is given.
 * The constructor settles all that the drawing reads: the colours, the kind and a picture decoded
 * once. After that paint only hands its painter and the item's current size to draw, which is
 * const, so it can serve another painter or size as well. In draw a loaded picture wins over the
 * kind.
 */
#include "bogu_artifact_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include "resource_locator.h"

namespace {
QColor alpha(QColor c, double a) {
    c.setAlphaF(float(a));
    return c;
}
QColor rgba(double r, double g, double b, double a) { return QColor::fromRgbF(float(r), float(g), float(b), float(a)); }
}  // namespace

BoguArtifactIcon::BoguArtifactIcon(const QColor& p1, const QColor& p2, const QColor& acc, const QString& kind_str,
                                   const QString& icon_path, QQuickItem* parent)
    : QQuickPaintedItem(parent), _p1(p1), _p2(p2), _acc(acc), _kind(kind_str) {
    setObjectName(QStringLiteral("BoguArtifactIcon"));
    setAcceptedMouseButtons(Qt::NoButton);
    setImplicitHeight(MIN_H);
    setHeight(MIN_H);
    setAntialiasing(true);
    // A path that is empty, names no resource, fails to read or holds bytes that do not decode
    // leaves _picture null, and draw then falls back to the shape for the kind.
    if (!icon_path.isEmpty() && ResourceLocator::exists(icon_path)) {
        bool ok = false;
        const QByteArray bytes = ResourceLocator::read_file(icon_path, &ok);
        if (ok) _picture = QImage::fromData(bytes);
    }
}

void BoguArtifactIcon::paint(QPainter* painter) { draw(*painter, width(), height()); }

void BoguArtifactIcon::draw(QPainter& p, double w, double h) const {
    if (w < 10 || h < 10) return;
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // plinth
    p.fillRect(QRectF(2, 2, w - 4, h - 4), rgba(0.035, 0.042, 0.064, 0.88));
    p.setPen(QPen(alpha(_acc, 0.24), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(2, 2, w - 4, h - 4));

    if (!_picture.isNull()) {
        // The picture is stretched to this box without keeping its proportions: a 100 x 52 icon
        // gives it 84 x 42. The brush is still NoBrush from the plinth, so the rectangles drawn
        // over it are outlines only.
        const QRectF art(8, 5, w - 16, h - 10);
        p.fillRect(art.translated(2, 2), rgba(0, 0, 0, 0.55));
        p.drawImage(art, _picture);
        p.setPen(QPen(alpha(_acc, 0.82), 1.5));
        p.drawRect(art);
        p.setPen(QPen(rgba(1.0, 0.94, 0.72, 0.28), 1));
        p.drawRect(QRectF(art.topLeft() + QPointF(2, 2), art.size() - QSizeF(4, 4)));
        return;
    }
    const double cx = w / 2;
    if (_kind == QLatin1String("tile_back")) {
        const double cy = h / 2 + 1;
        // Worked at 100 x 52: cx 50, cy 27, left 33, top 6. The glaze then spans y 5 to 42 and its
        // darker lower part starts at 25.72, while the pale body shows below it down to 50.
        const double left = cx - 17, top = cy - 21;
        p.fillRect(QRectF(left + 3, top + 4, 36, 44), rgba(0, 0, 0, 0.55));
        p.fillRect(QRectF(left, top + 4, 34, 40), QColor("#ede5d4"));
        p.fillRect(QRectF(left, cy + 18, 34, 5), QColor("#c8bda8"));
        const QRectF glaze(left, top - 1, 34, 37);
        p.fillRect(glaze, _p1);
        const double lower = glaze.height() * 0.44;
        p.fillRect(QRectF(glaze.left(), glaze.bottom() - lower, glaze.width(), lower), alpha(_p2, 0.58));
        const QPointF o = glaze.topLeft();
        p.setPen(Qt::NoPen);
        p.setBrush(rgba(1, 1, 1, 0.26));
        p.drawPolygon(QPolygonF({o + QPointF(3, 3), o + QPointF(15, 3), o + QPointF(3, 18)}));
        // Pen and brush carry over from step to step; without this reset the accent rectangle
        // below would be filled and hide the glaze.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(rgba(1.0, 0.98, 0.92, 0.55), 1.5));
        p.drawLine(QPointF(glaze.left() + 1, glaze.top() + 1), QPointF(glaze.right() - 1, glaze.top() + 1));
        p.setPen(QPen(alpha(_acc, 0.62), 1.2));
        p.drawRect(glaze.adjusted(4, 4, -4, -4));
        p.setPen(Qt::NoPen);
        p.setBrush(alpha(_acc, 0.35));
        p.drawEllipse(glaze.center(), 4, 4);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(alpha(_acc, 0.35), 1));
        p.drawLine(QPointF(14, cy), QPointF(left - 10, cy));
        p.drawLine(QPointF(left + 34 + 10, cy), QPointF(w - 14, cy));
    } else if (_kind == QLatin1String("tablecloth")) {
        const QRectF mat(14, 7, w - 28, h - 14);
        p.fillRect(mat.translated(2, 3), rgba(0, 0, 0, 0.45));
        // The second colour fills the whole mat and the first goes on top, inset, so a rim of 4 px
        // at the sides and 3 px above and below stays visible.
        p.fillRect(mat, _p2);
        p.fillRect(mat.adjusted(4, 3, -4, -3), _p1);
        const QPointF c = mat.center();
        p.setPen(QPen(alpha(_acc, 0.58), 1.3));
        p.drawPolygon(QPolygonF({c + QPointF(0, -11), c + QPointF(18, 0), c + QPointF(0, 11), c + QPointF(-18, 0)}));
        p.setPen(QPen(alpha(_acc, 0.68), 1.3));
        p.drawRect(mat);
    } else {
        const QPointF c(cx, h / 2);
        p.setPen(Qt::NoPen);
        p.setBrush(rgba(0, 0, 0, 0.48));
        p.drawEllipse(c + QPointF(1.5, 2.5), 19, 19);
        // Discs go from large to small: radius 18 under radius 15 leaves a 3 px ring of the second
        // colour.
        p.setBrush(_p2);
        p.drawEllipse(c, 18, 18);
        p.setBrush(_p1);
        p.drawEllipse(c, 15, 15);
        p.setBrush(rgba(1.0, 0.98, 0.92, 0.28));
        p.drawEllipse(c + QPointF(-4.5, -5), 5.5, 5.5);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(_acc, 1.8));
        p.drawEllipse(c, 18, 18);
        p.setPen(QPen(alpha(_acc, 0.45), 1));
        p.drawEllipse(c, 12.5, 12.5);
    }
}

/*
 * Paints a box either as a nine-slice image or as a rounded rectangle with shadow and border.
 * paint() picks the branch from is_textured(); the textured one passes the image through
 * modulated() and then paint_nine_slice(), both static so that callers can keep the multiplied
 * image and draw it themselves. The shadow is drawn outside the given rectangle, and outset()
 * tells callers how much room to leave for it.
 */
#include "style_box.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

QMarginsF StyleBox::outset() const {
    if (kind != Kind::Flat || shadow_size <= 0 || shadow_color.alpha() == 0) return {};
    const double s = shadow_size;
    // A shadow of 10 offset by (0, 4) needs 10 left, 6 above, 10 right and 14 below. An offset
    // larger than the size would give a negative margin, hence the clamp to 0.
    return QMarginsF(std::max(0.0, s - shadow_offset.x()), std::max(0.0, s - shadow_offset.y()),
                     std::max(0.0, s + shadow_offset.x()), std::max(0.0, s + shadow_offset.y()));
}

QImage StyleBox::modulated(const QImage& src, const QVector4D& m) {
    if (src.isNull()) return {};
    // This format stores a QRgb per pixel with colour not premultiplied by alpha, so each channel
    // can be scaled on its own.
    QImage img = src.convertToFormat(QImage::Format_ARGB32);
    if (m == QVector4D(1, 1, 1, 1)) return img;
    for (int y = 0; y < img.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = row[x];
            // A channel of 200 times 1.5 gives 300 and is cut to 255.
            const auto ch = [](int v, float f) { return std::clamp(int(std::lround(v * f)), 0, 255); };
            row[x] = qRgba(ch(qRed(c), m.x()), ch(qGreen(c), m.y()), ch(qBlue(c), m.z()), ch(qAlpha(c), m.w()));
        }
    }
    return img;
}

void StyleBox::paint_nine_slice(QPainter& p, const QRectF& t, const QImage& img, const QMargins& m,
                                bool draw_center) {
    if (img.isNull()) return;
    const double iw = img.width(), ih = img.height();
    // Borders never overlap: shrink them when the target is smaller.
    const double sx = std::min(1.0, t.width() / std::max(1, m.left() + m.right()));
    // Margins of 20 + 20 in a target 30 high give a factor of 0.75, so 15 each. The max with 1
    // avoids a division by zero when there are no margins.
    const double sy = std::min(1.0, t.height() / std::max(1, m.top() + m.bottom()));
    const double l = m.left() * sx, r = m.right() * sx, tp = m.top() * sy, b = m.bottom() * sy;
    // Inner seams on whole pixels: pieces meeting at a fractional position
    // are each antialiased there and leave a faint line between them.
    const double xs[4] = {t.left(), std::round(t.left() + l), std::round(t.right() - r), t.right()};
    // Only the inner seams are rounded; the outer edges stay as given so the frame fills the
    // target exactly.
    const double ys[4] = {t.top(), std::round(t.top() + tp), std::round(t.bottom() - b), t.bottom()};
    // The source keeps its full margins even when the target's are shrunk, so corners are scaled
    // down, not cropped.
    const double us[4] = {0, double(m.left()), iw - m.right(), iw};
    const double vs[4] = {0, double(m.top()), ih - m.bottom(), ih};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            if (row == 1 && col == 1 && !draw_center) continue;
            const QRectF dst(QPointF(xs[col], ys[row]), QPointF(xs[col + 1], ys[row + 1]));
            const QRectF src(QPointF(us[col], vs[row]), QPointF(us[col + 1], vs[row + 1]));
            // A margin of 0, or margins that use up the whole image or target, leave pieces with
            // no area.
            if (dst.width() <= 0 || dst.height() <= 0 || src.width() <= 0 || src.height() <= 0) continue;
            p.drawImage(dst, img, src);
        }
}

void StyleBox::paint(QPainter& p, const QRectF& rect) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // A box of kind Textured whose image is null falls through to the flat drawing below.
    if (is_textured()) {
        paint_nine_slice(p, rect, modulated(texture, modulate), texture_margins, draw_center);
        p.restore();
        return;
    }
    // The radius is at most half the shorter side: a box of 100 by 20 with radius 30 uses 10 and
    // gets half-round ends.
    const double r = std::min(radius, std::min(rect.width(), rect.height()) / 2.0);
    if (shadow_size > 0 && shadow_color.alpha() > 0) {
        // A soft shadow: stacked rounded rectangles, fainter as they grow.
        const int steps = std::max(1, int(std::ceil(shadow_size)));
        QColor c = shadow_color;
        const double per = shadow_color.alphaF() / steps * 1.6;
        p.setPen(Qt::NoPen);
        // Goes from the largest layer to the smallest, their opacities adding up towards the box.
        // With a size of 4, the first layer grows by 4 at a fall of 0.25 (0.0625 squared), the
        // last by 1 at full strength.
        for (int i = steps; i >= 1; --i) {
            const double grow = shadow_size * i / steps;
            const double fall = 1.0 - double(i - 1) / steps;
            c.setAlphaF(float(std::clamp(per * fall * fall, 0.0, 1.0)));
            p.setBrush(c);
            // The radius grows with the rectangle, which keeps the corners of all layers
            // concentric.
            p.drawRoundedRect(rect.translated(shadow_offset).adjusted(-grow, -grow, grow, grow), r + grow, r + grow);
        }
    }
    QPainterPath outer;
    outer.addRoundedRect(rect, r, r);
    if (border_sides) {
        // background, then each side's band clipped to the rounded outline
        const QMargins& w = *border_sides;
        p.fillPath(outer, bg);
        if (border.alpha() > 0) {
            // The clip stays set until restore() at the end.
            p.setClipPath(outer);
            if (w.left() > 0) p.fillRect(QRectF(rect.left(), rect.top(), w.left(), rect.height()), border);
            if (w.right() > 0) p.fillRect(QRectF(rect.right() - w.right(), rect.top(), w.right(), rect.height()), border);
            if (w.top() > 0) p.fillRect(QRectF(rect.left(), rect.top(), rect.width(), w.top()), border);
            if (w.bottom() > 0)
                p.fillRect(QRectF(rect.left(), rect.bottom() - w.bottom(), rect.width(), w.bottom()), border);
        }
    } else if (border_w > 0 && border.alpha() > 0) {
        // border ring, then the background inside it
        QPainterPath inner;
        const double bw = border_w;
        // Taking the border width off the radius keeps the ring even around corners: radius 8 with
        // border 2 gives 6 inside. A border thicker than the radius gets square inner corners.
        inner.addRoundedRect(rect.adjusted(bw, bw, -bw, -bw), std::max(0.0, r - bw), std::max(0.0, r - bw));
        p.fillPath(inner, bg);
        // The ring excludes the inner area, so a translucent border is not blended over the
        // background colour.
        p.fillPath(outer.subtracted(inner), border);
    } else {
        p.fillPath(outer, bg);
    }
    p.restore();
}

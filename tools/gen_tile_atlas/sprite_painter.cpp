/*
 * Draws the standalone pictures with QPainter or pixel by pixel, returning each as a new QImage
 * with lengths scaled from the requested size. Most start from a cleared transparent image; the
 * medallion starts from opaque white. The two glow sprites share one radial-gradient routine and
 * differ in their colour stops, while the contact shadow is a painted shape whose alpha is then
 * blurred. No state is kept between calls, so the pictures can be made in any order. A painter
 * must be finished with its image before the pixels are read directly or the image is returned.
 */
#include "sprite_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QLinearGradient>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace tileart {

namespace {

// The fill is needed because a new QImage holds uninitialised memory.
QImage blank(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// One box-filter pass over a line of n samples lying `stride` apart: each
// output is the mean of the 2 * radius + 1 inputs around it, the line's
// ends repeated beyond its edges.
void box_pass(const float* src, float* dst, int n, size_t stride, int radius) {
    // src and dst must be different buffers, because later outputs still read inputs that an
    // in-place write would have replaced. The stride lets one loop serve rows (stride 1) and
    // columns (stride = width).
    for (int i = 0; i < n; ++i) {
        float s = 0;
        for (int k = -radius; k <= radius; ++k) s += src[size_t(std::clamp(i + k, 0, n - 1)) * stride];
        dst[size_t(i) * stride] = s / float(2 * radius + 1);
    }
}

// Box blur of the alpha channel, in place (three passes approximate a
// Gaussian).
void blur_alpha(QImage& img, int radius) {
    // Just the alpha survives: the colour is dropped here and written back as black. Working in
    // floats keeps rounding from adding up over the six passes.
    const int w = img.width(), h = img.height();
    std::vector<float> a(size_t(w) * h), tmp(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) a[size_t(y) * w + x] = qAlpha(row[x]);
    }
    for (int pass = 0; pass < 3; ++pass) {
        // Rows go from a to tmp and columns from tmp back to a, so after each round the result is
        // in a again, ready for the next round or the write-back.
        for (int y = 0; y < h; ++y) box_pass(&a[size_t(y) * w], &tmp[size_t(y) * w], w, 1, radius);
        for (int x = 0; x < w; ++x) box_pass(&tmp[size_t(x)], &a[size_t(x)], h, size_t(w), radius);
    }
    for (int y = 0; y < h; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int al = std::clamp(int(std::lround(a[size_t(y) * w + x])), 0, 255);
            row[x] = qRgba(0, 0, 0, al);  // premultiplied black
        }
    }
}

// A disc filling the square, coloured by a radial gradient from the centre
// (stop 0) to the edge (stop 1).
QImage radial_sprite(int size, std::initializer_list<QGradientStop> stops) {
    // The corners outside the disc stay transparent. Callers end their stops with alpha 0 at 1.0,
    // so the disc fades out instead of showing a hard rim.
    QImage img = blank(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(QPointF(size / 2.0, size / 2.0), size / 2.0);
    for (const QGradientStop& stop : stops) g.setColorAt(stop.first, stop.second);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(QRectF(0, 0, size, size));
    p.end();
    return img;
}

}  // namespace

QImage paint_back_medallion(int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(size / 2.0, size / 2.0);
    // The sizes below are fractions of this radius, so the ring and rosette scale together; at
    // size 512 it is about 174 pixels.
    const double r = size * 0.34;
    const QColor line(0xC8, 0xC8, 0xCC);
    const QColor deep(0xA4, 0xA6, 0xB0);
    // outer double ring
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(line, size * 0.018));
    p.drawEllipse(c, r, r);
    p.setPen(QPen(line, size * 0.008));
    p.drawEllipse(c, r * 0.9, r * 0.9);
    // eight-petal lotus rosette
    p.setPen(Qt::NoPen);
    p.setBrush(deep);
    for (int i = 0; i < 8; ++i) {
        // Saving and restoring per petal keeps the rotations from adding up. The petal is drawn
        // pointing up from the centre and turned in steps of 45 degrees.
        p.save();
        p.translate(c);
        p.rotate(i * 45.0);
        QPainterPath petal;
        petal.moveTo(0, -r * 0.16);
        petal.cubicTo(r * 0.22, -r * 0.36, r * 0.12, -r * 0.7, 0, -r * 0.78);
        petal.cubicTo(-r * 0.12, -r * 0.7, -r * 0.22, -r * 0.36, 0, -r * 0.16);
        p.drawPath(petal);
        p.restore();
    }
    p.setBrush(Qt::white);
    // The white disc reaches 0.2 r and hides the petal bases, which start at 0.16 r. The smaller
    // dark disc on top leaves a white ring around the hub.
    p.drawEllipse(c, r * 0.2, r * 0.2);
    p.setBrush(deep);
    p.drawEllipse(c, r * 0.12, r * 0.12);
    // a thin frame near the edge of the back
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(line, size * 0.01));
    p.drawRoundedRect(QRectF(size * 0.12, size * 0.1, size * 0.76, size * 0.8), size * 0.08, size * 0.08);
    p.end();
    return img;
}

QImage paint_gold_seal(const QFont& serif, int size) {
    QImage img = blank(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The 6 % margin leaves room for the border, half of whose 3.5 % pen width falls outside the
    // box.
    const QRectF box(size * 0.06, size * 0.06, size * 0.88, size * 0.88);
    QLinearGradient g(box.topLeft(), box.bottomRight());
    g.setColorAt(0.0, QColor(0xFF, 0xE7, 0x9A));
    g.setColorAt(0.45, QColor(0xE8, 0xB8, 0x4A));
    g.setColorAt(1.0, QColor(0xA8, 0x72, 0x1C));
    p.setPen(QPen(QColor(0x7A, 0x4A, 0x10), size * 0.035));
    p.setBrush(g);
    p.drawRoundedRect(box, size * 0.2, size * 0.2);
    p.setPen(QPen(QColor(0xFF, 0xF4, 0xC8, 200), size * 0.018));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box.adjusted(size * 0.07, size * 0.07, -size * 0.07, -size * 0.07), size * 0.14, size * 0.14);
    QPainterPath path;
    QFont f = serif;
    // This sets just the scale at which the outline is measured; the final size comes from the fit
    // below.
    f.setPixelSize(200);
    path.addText(0, 0, f, QStringLiteral("金"));
    const QRectF br = path.boundingRect();
    // The smaller ratio keeps the aspect and holds the glyph within 62 % of the box. At size 256
    // that is about 140 pixels, so an ink box 190 high and narrower than that is scaled by about
    // 0.74.
    const double s = std::min(box.width() * 0.62 / br.width(), box.height() * 0.62 / br.height());
    QTransform t;
    // The calls act on points in reverse order: the ink centre moves to the origin, is scaled
    // there, then moves to the box centre.
    t.translate(box.center().x(), box.center().y());
    t.scale(s, s);
    t.translate(-br.center().x(), -br.center().y());
    p.setPen(QPen(QColor(0x9A, 0x1C, 0x16), size * 0.012));
    p.setBrush(QColor(0xA8, 0x22, 0x1C));
    p.drawPath(t.map(path));
    p.end();
    return img;
}

QImage paint_contact_shadow(int w, int h) {
    QImage img = blank(w, h);
    {
        // The enclosing block ends the painter before blur_alpha works on the scan lines.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 235));
        // the tile's footprint inside the 15 % larger plane
        const double mx = w * (1.0 - 1.0 / 1.15) / 2.0, my = h * (1.0 - 1.0 / 1.15) / 2.0;
        // At 256 x 348 the margins are about 16.7 and 22.7, leaving a footprint of about 222.6 x
        // 302.6.
        p.drawRoundedRect(QRectF(mx, my, w - 2 * mx, h - 2 * my), w * 0.12, w * 0.12);
    }
    // The radius follows the width, 256 / 28 = 9 by integer division, and stays at least 2 so that
    // small pictures are still softened.
    blur_alpha(img, std::max(2, w / 28));
    return img;
}

QImage paint_soft_oval_shadow(int size) {
    // white, so a material's colour tints it; the alpha falls off smoothly
    // from the centre and is zero well inside the edge
    QImage img = blank(size, size);
    // Pixel indices run from 0 to size - 1, so this midpoint makes the oval symmetric: 63.5 for
    // size 128.
    const double c = (size - 1) / 2.0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double dx = (x - c) / (c * 0.92), dy = (y - c) / (c * 0.92);
            const double r = std::sqrt(dx * dx + dy * dy);
            const double t = std::clamp(1.0 - r, 0.0, 1.0);
            // Smoothstep has zero slope at both ends, so neither the centre nor the outer limit
            // shows a visible edge. Halfway out, t = 0.5 gives a = 0.5.
            const double a = t * t * (3 - 2 * t);
            img.setPixelColor(x, y, QColor(255, 255, 255, int(std::lround(a * 255))));
        }
    }
    return img;
}

QImage paint_ember_glow(int size) {
    return radial_sprite(size, {{0.0, QColor(255, 250, 235, 255)},
                                {0.18, QColor(255, 214, 140, 220)},
                                {0.5, QColor(255, 150, 60, 90)},
                                {1.0, QColor(255, 120, 40, 0)}});
}

QImage paint_gold_bokeh(int size) {
    // Alpha rises from 150 in the centre to 235 at 0.86 and then drops to 0, which makes the
    // bright rim of the disc.
    return radial_sprite(size, {{0.0, QColor(255, 236, 170, 150)},
                                {0.72, QColor(255, 220, 130, 170)},
                                {0.86, QColor(255, 232, 160, 235)},
                                {0.94, QColor(240, 190, 90, 120)},
                                {1.0, QColor(240, 190, 90, 0)}});
}

QImage paint_sakura_petal(int size) {
    QImage img = blank(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    QPainterPath petal;
    // base at the bottom, notch at the top
    petal.moveTo(s * 0.5, s * 0.94);
    // The outline climbs the left side, crosses two lobes with the notch between them at 0.18, and
    // descends the right side. The x values mirror about 0.5 (0.12 and 0.88, 0.06 and 0.94), so
    // change them in pairs.
    petal.cubicTo(s * 0.12, s * 0.72, s * 0.06, s * 0.28, s * 0.3, s * 0.1);
    petal.quadTo(s * 0.42, s * 0.04, s * 0.5, s * 0.18);
    petal.quadTo(s * 0.58, s * 0.04, s * 0.7, s * 0.1);
    petal.cubicTo(s * 0.94, s * 0.28, s * 0.88, s * 0.72, s * 0.5, s * 0.94);
    QLinearGradient g(QPointF(s * 0.5, s * 0.94), QPointF(s * 0.5, s * 0.08));
    g.setColorAt(0.0, QColor(0xE8, 0x7A, 0x9A));
    g.setColorAt(0.35, QColor(0xF6, 0xB8, 0xC8));
    g.setColorAt(1.0, QColor(0xFD, 0xE8, 0xEE));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(petal);
    p.setPen(QPen(QColor(0xE0, 0x86, 0xA0, 120), s * 0.012));
    // The vein stops at 0.3, below the notch, so it stays inside the petal.
    p.drawLine(QPointF(s * 0.5, s * 0.9), QPointF(s * 0.5, s * 0.3));
    p.end();
    return img;
}

}  // namespace tileart

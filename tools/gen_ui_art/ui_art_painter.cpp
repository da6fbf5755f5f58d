/*
 * Builds each piece of interface art in memory as a QImage and returns it, leaving files and fonts
 * to the caller. Each painter starts from a cleared transparent canvas, turns on antialiasing and
 * lays down layers from back to front, so the order of the draw calls decides what stays visible.
 * The icons are first collected as two paths, one to stroke and one to fill, which a shared helper
 * then paints in shade and gold. Icons, seals and the portrait frame scale with their size, while
 * the plaque, slot and scroll frames keep borders and ornaments at fixed pixel distances from the
 * edges.
 */
#include "ui_art_painter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <cmath>

namespace uiart {

namespace {

const QColor ICON_GOLD(0xF2, 0xDF, 0xAE);
const QColor ICON_SHADE(24, 12, 6, 190);

// A new QImage holds uninitialised pixels, so the fill is what makes the background transparent.
// The premultiplied format is the one QPainter blends into fastest.
QImage blank(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// Strokes (and fills) a path twice: a wide dark shade under a gold line, so
// the icon reads on the bronze seal and on lighter plaques alike.
void ink(QPainter& p, const QPainterPath& stroke, const QPainterPath& fill, double w) {
    // No brush while stroking: QPainter would otherwise fill an open path, such as the roof of the
    // home icon, as if it were closed.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ICON_SHADE, w * 1.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(stroke);
    // The 0.9 w pen straddles the edge of the filled shape, so 0.45 w of shade shows outside it.
    // That matches the stroked lines, where (1.9 w - w) / 2 is also 0.45 w, about 2.8 px in a 96
    // px icon.
    p.setPen(QPen(ICON_SHADE, w * 0.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(ICON_SHADE);
    p.drawPath(fill);
    // Gold starts after both shade passes, so the dark rim of a filled part cannot darken a gold
    // line next to it.
    p.setPen(QPen(ICON_GOLD, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(stroke);
    p.setPen(Qt::NoPen);
    p.setBrush(ICON_GOLD);
    p.drawPath(fill);
}

// Four-pointed star: eight corners 45 degrees apart, even ones on the outer radius and odd ones on
// the inner. The first angle is -90 degrees, which points up because y grows downwards.
QPainterPath star(QPointF c, double outer, double inner) {
    QPainterPath s;
    for (int i = 0; i < 8; ++i) {
        const double a = -M_PI / 2 + i * M_PI / 4;
        const double r = i % 2 == 0 ? outer : inner;
        const QPointF pt(c.x() + std::cos(a) * r, c.y() + std::sin(a) * r);
        if (i == 0)
            s.moveTo(pt);
        else
            s.lineTo(pt);
    }
    s.closeSubpath();
    return s;
}

// The shape ends at 0.48 of the width, leaving the right half free for the sound waves or the
// cross.
QPainterPath speaker(double s) {
    QPainterPath sp;
    sp.moveTo(s * 0.16, s * 0.40);
    sp.lineTo(s * 0.30, s * 0.40);
    sp.lineTo(s * 0.48, s * 0.24);
    sp.lineTo(s * 0.48, s * 0.76);
    sp.lineTo(s * 0.30, s * 0.60);
    sp.lineTo(s * 0.16, s * 0.60);
    sp.closeSubpath();
    return sp;
}

}  // namespace

// Shapes are given as fractions of the size, so an icon scales as a whole; at 96 px the line is
// 6.24 px wide. A name that matches no branch leaves both paths empty and yields a fully
// transparent picture.
QImage paint_icon(const QString& name, int size) {
    QImage img = blank(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    const double w = s * 0.065;
    QPainterPath stroke, fill;
    if (name == QLatin1String("home")) {
        stroke.moveTo(s * 0.14, s * 0.50);
        stroke.lineTo(s * 0.50, s * 0.18);
        stroke.lineTo(s * 0.86, s * 0.50);
        stroke.moveTo(s * 0.25, s * 0.42);
        stroke.lineTo(s * 0.25, s * 0.82);
        stroke.lineTo(s * 0.75, s * 0.82);
        stroke.lineTo(s * 0.75, s * 0.42);
        fill.addRoundedRect(QRectF(s * 0.42, s * 0.58, s * 0.16, s * 0.24), s * 0.02, s * 0.02);
    } else if (name == QLatin1String("rules")) {
        // an open scroll: two rollers and three lines of text
        stroke.addRoundedRect(QRectF(s * 0.24, s * 0.20, s * 0.52, s * 0.60), s * 0.04, s * 0.04);
        // The rollers run 0.08 of the size past the sheet on either side.
        stroke.moveTo(s * 0.16, s * 0.20);
        stroke.lineTo(s * 0.84, s * 0.20);
        stroke.moveTo(s * 0.16, s * 0.80);
        stroke.lineTo(s * 0.84, s * 0.80);
        // Text lines fall at 0.36, 0.50 and 0.64 of the height; the last stops at 0.54 instead of
        // 0.65, like the end of a paragraph.
        for (int i = 0; i < 3; ++i) {
            const double y = s * (0.36 + i * 0.14);
            stroke.moveTo(s * 0.35, y);
            stroke.lineTo(s * (i == 2 ? 0.54 : 0.65), y);
        }
    } else if (name == QLatin1String("audio_on") || name == QLatin1String("audio_off")) {
        fill = speaker(s);
        if (name == QLatin1String("audio_on")) {
            // arcMoveTo lifts the pen to the start of the arc; arcTo alone would draw a joining
            // line from the previous point. Angles count from three o'clock, so -50 with a sweep
            // of 100 ends at +50 and the wave opens evenly around the horizontal.
            stroke.arcMoveTo(QRectF(s * 0.40, s * 0.34, s * 0.24, s * 0.32), -50);
            stroke.arcTo(QRectF(s * 0.40, s * 0.34, s * 0.24, s * 0.32), -50, 100);
            stroke.arcMoveTo(QRectF(s * 0.38, s * 0.22, s * 0.42, s * 0.56), -52);
            stroke.arcTo(QRectF(s * 0.38, s * 0.22, s * 0.42, s * 0.56), -52, 104);
        } else {
            stroke.moveTo(s * 0.60, s * 0.38);
            stroke.lineTo(s * 0.84, s * 0.62);
            stroke.moveTo(s * 0.84, s * 0.38);
            stroke.lineTo(s * 0.60, s * 0.62);
        }
    } else if (name == QLatin1String("settings")) {
        // a gear of eight teeth around a hub
        const QPointF c(s / 2, s / 2);
        QPainterPath gear;
        const int teeth = 8;
        // Four corners per tooth, 11.25 degrees apart: two on the outer radius, then two on the
        // inner. For the first tooth, 0 and 11.25 degrees lie at 0.36 and 22.5 and 33.75 degrees
        // at 0.28, and the next tooth starts at 45. The flanks slope because radius and angle
        // change together.
        for (int i = 0; i < teeth * 4; ++i) {
            const double a = (i / double(teeth * 4)) * 2 * M_PI;
            const double r = (i % 4 == 0 || i % 4 == 1) ? s * 0.36 : s * 0.28;
            const QPointF pt(c.x() + std::cos(a) * r, c.y() + std::sin(a) * r);
            if (i == 0)
                gear.moveTo(pt);
            else
                gear.lineTo(pt);
        }
        gear.closeSubpath();
        stroke = gear;
        // The hub is a separate subpath that is stroked and never filled, so it shows as a ring.
        stroke.addEllipse(c, s * 0.11, s * 0.11);
    } else if (name == QLatin1String("sparkle")) {
        fill = star(QPointF(s * 0.44, s * 0.54), s * 0.34, s * 0.09);
        fill.addPath(star(QPointF(s * 0.76, s * 0.24), s * 0.14, s * 0.04));
    } else if (name == QLatin1String("verify")) {
        // a shield with a tick
        stroke.moveTo(s * 0.50, s * 0.14);
        stroke.lineTo(s * 0.80, s * 0.26);
        // The second curve mirrors the first around the vertical centre line (0.80 and 0.70
        // against 0.20 and 0.30). Changing one side means changing the other.
        stroke.cubicTo(s * 0.80, s * 0.56, s * 0.70, s * 0.74, s * 0.50, s * 0.86);
        stroke.cubicTo(s * 0.30, s * 0.74, s * 0.20, s * 0.56, s * 0.20, s * 0.26);
        stroke.closeSubpath();
        stroke.moveTo(s * 0.35, s * 0.50);
        stroke.lineTo(s * 0.46, s * 0.61);
        stroke.lineTo(s * 0.66, s * 0.39);
    } else if (name == QLatin1String("eye")) {
        // an eye: two lids and the iris with its pupil
        stroke.moveTo(s * 0.12, s * 0.50);
        // A quadratic curve gets halfway to its control point, so the upper lid peaks at 0.32, not
        // 0.14. The iris reaches up to 0.35, close enough for the two strokes to touch.
        stroke.quadTo(s * 0.50, s * 0.14, s * 0.88, s * 0.50);
        stroke.quadTo(s * 0.50, s * 0.86, s * 0.12, s * 0.50);
        stroke.closeSubpath();
        stroke.addEllipse(QPointF(s * 0.50, s * 0.50), s * 0.15, s * 0.15);
        fill.addEllipse(QPointF(s * 0.50, s * 0.50), s * 0.06, s * 0.06);
    }
    ink(p, stroke, fill, w);
    return img;
}

QImage paint_plaque(Plaque kind, int w, int h) {
    QImage img = blank(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QColor top, bottom, rim, inner;
    // Each kind has to set all four colours; a new enumerator without a case would leave them as
    // invalid default QColors.
    switch (kind) {
    case Plaque::Cinnabar:
        top = QColor(0xC2, 0x3A, 0x2E), bottom = QColor(0x7A, 0x17, 0x13), rim = QColor(0xD9, 0xB4, 0x6A);
        inner = QColor(255, 214, 170, 70);
        break;
    case Plaque::Ebony:
        top = QColor(0x2C, 0x2D, 0x38), bottom = QColor(0x12, 0x13, 0x1A), rim = QColor(0xC9, 0xA8, 0x6A);
        inner = QColor(232, 212, 162, 46);
        break;
    case Plaque::Jade:
        top = QColor(0x33, 0x92, 0x78), bottom = QColor(0x15, 0x4C, 0x3D), rim = QColor(0xD6, 0xC2, 0x86);
        inner = QColor(210, 255, 236, 60);
        break;
    }
    // The inset of 1.5 px matches half of the 3 px edge pen, so that stroke just reaches the left
    // and right sides of the picture.
    const QRectF outer(1.5, 1.5, w - 3, h - 3);
    // a soft dark edge under the rim
    p.setPen(QPen(QColor(0, 0, 0, 110), 3));
    p.setBrush(Qt::NoBrush);
    // Moving top and bottom by the same 1 px shifts the outline down without enlarging it. The
    // body painted next covers most of it and leaves a dark line below the rim.
    p.drawRoundedRect(outer.adjusted(0, 1, 0, 1), 9, 9);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0.0, top);
    // Most of the colour change happens in the upper 55 percent; below that the tone settles
    // slowly from a shade 12 percent brighter than the bottom colour.
    g.setColorAt(0.55, bottom.lighter(112));
    g.setColorAt(1.0, bottom);
    p.setBrush(g);
    p.setPen(QPen(rim, 2));
    p.drawRoundedRect(outer, 9, 9);
    // a thin inner line and the lacquer's sheen on the upper half
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(inner, 1.2));
    p.drawRoundedRect(outer.adjusted(4, 4, -4, -4), 6, 6);
    // The gradient ends just below the sheen's own rectangle, so the highlight fades out without a
    // visible lower edge. At h = 64 the rectangle ends at 31.4 and the gradient at 32.
    QLinearGradient sheen(0, 0, 0, h * 0.5);
    sheen.setColorAt(0.0, QColor(255, 255, 255, 46));
    sheen.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sheen);
    p.drawRoundedRect(QRectF(outer.left() + 3, outer.top() + 3, outer.width() - 6, h * 0.42), 7, 7);
    // small corner studs in the rim's gold
    p.setBrush(rim);
    // Studs sit at a fixed 10 px from the edges with a radius of 2, so they stay inside the
    // unstretched nine-slice corners. They have no outline because the sheen has already switched
    // the pen off.
    for (const QPointF& c : {QPointF(10, 10), QPointF(w - 10, 10), QPointF(10, h - 10), QPointF(w - 10, h - 10)})
        p.drawEllipse(c, 2.0, 2.0);
    return img;
}

QImage paint_bronze_seal(int size) {
    QImage img = blank(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(size / 2.0, size / 2.0);
    const double r = size / 2.0 - 2;
    // The centre of the gradient lies up and to the left of the disc's centre, which makes the
    // seal look lit from that side.
    QRadialGradient g(QPointF(c.x() - r * 0.25, c.y() - r * 0.3), r * 1.3);
    g.setColorAt(0.0, QColor(0x9C, 0x7A, 0x44));
    g.setColorAt(0.55, QColor(0x5E, 0x44, 0x22));
    g.setColorAt(1.0, QColor(0x2E, 0x20, 0x10));
    p.setPen(QPen(QColor(0xD8, 0xB7, 0x72), size * 0.035));
    p.setBrush(g);
    // The radius is cut by 0.02 of the size to make room for half the rim pen, 0.0175. At 128 px
    // the rim ends at 61.7 px from the centre, inside the 64 px available.
    p.drawEllipse(c, r - size * 0.02, r - size * 0.02);
    p.setBrush(Qt::NoBrush);
    // A dark ring with a faint light one just inside it reads as an engraved groove.
    p.setPen(QPen(QColor(20, 12, 4, 150), size * 0.02));
    p.drawEllipse(c, r * 0.80, r * 0.80);
    p.setPen(QPen(QColor(0xE8, 0xCC, 0x8A, 90), size * 0.012));
    p.drawEllipse(c, r * 0.74, r * 0.74);
    return img;
}

QImage paint_dealer_seal(const QFont& font, int size) {
    QImage img = blank(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(size * 0.06, size * 0.06, size * 0.88, size * 0.88);
    p.setPen(QPen(QColor(0x5A, 0x0C, 0x0A), size * 0.03));
    p.setBrush(QColor(0xB3, 0x26, 0x1E));
    p.drawRoundedRect(r, size * 0.12, size * 0.12);
    p.setPen(QPen(QColor(0xFB, 0xEF, 0xD8, 200), size * 0.025));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r.adjusted(size * 0.07, size * 0.07, -size * 0.07, -size * 0.07), size * 0.07, size * 0.07);
    QFont f = font;
    // The pixel size replaces whatever size the caller's font carries; family and weight are kept.
    f.setPixelSize(int(size * 0.56));
    QPainterPath glyph;
    glyph.addText(0, 0, f, QStringLiteral("庄"));
    const QRectF b = glyph.boundingRect();
    // Centres the glyph by its drawn bounds, not by font metrics, since addText puts the baseline
    // at the origin and the ink mostly above it. With bounds centred at (26, -20) and a size of
    // 96, the shift is (22, 68).
    glyph.translate(size / 2.0 - b.center().x(), size / 2.0 - b.center().y());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFB, 0xEF, 0xD8));
    p.drawPath(glyph);
    return img;
}

QImage paint_settlement_stamp(const QFont& font, int size) {
    QImage img = blank(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor cinnabar(0xB8, 0x22, 0x1A);
    // a square seal, slightly uneven at its rim, with a double border and
    // two glyphs read top to bottom: 大胜
    const double m = size * 0.05;
    QPainterPath outline;
    const int steps = 64;
    // Walks the square clockwise from the top left with 16 points per side. The whole part of side
    // picks the edge and the remainder the place along it: i = 20 gives 1.25, a quarter of the way
    // down the right edge. As i stays below 64, k is at most 3, which the default case handles.
    for (int i = 0; i < steps; ++i) {
        const double t = double(i) / steps;
        const double side = t * 4.0;
        const int k = int(side);
        const double f = side - k;
        const double a = m, b = size - m;
        QPointF pt;
        switch (k) {
        case 0: pt = QPointF(a + (b - a) * f, a); break;
        case 1: pt = QPointF(b, a + (b - a) * f); break;
        case 2: pt = QPointF(b - (b - a) * f, b); break;
        default: pt = QPointF(a, b - (b - a) * f); break;
        }
        // Sines of the index stand in for random numbers, so the rim is uneven but repeatable. The
        // shift stays within 0.01 of the size, well inside the 0.05 margin, so the outline cannot
        // leave the picture or reach the pale border.
        const double wob = std::sin(i * 2.17) * size * 0.006 + std::sin(i * 5.31) * size * 0.004;
        pt += QPointF(wob, -wob);
        if (i == 0) outline.moveTo(pt);
        else outline.lineTo(pt);
    }
    outline.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(cinnabar);
    p.drawPath(outline);
    const QColor paper(0xFB, 0xEE, 0xDA);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(paper, size * 0.022));
    p.drawRect(QRectF(size * 0.11, size * 0.11, size * 0.78, size * 0.78));
    p.setPen(QPen(paper, size * 0.008));
    p.drawRect(QRectF(size * 0.145, size * 0.145, size * 0.71, size * 0.71));
    QFont f = font;
    f.setPixelSize(int(size * 0.36));
    const QString glyphs[2] = {QStringLiteral("大"), QStringLiteral("胜")};
    // The centres are 0.36 of the size apart, equal to the glyph size, so the two characters stack
    // without a gap between their em squares.
    const QPointF centres[2] = {{size * 0.5, size * 0.32}, {size * 0.5, size * 0.68}};
    p.setPen(Qt::NoPen);
    p.setBrush(paper);
    for (int i = 0; i < 2; ++i) {
        QPainterPath g;
        g.addText(0, 0, f, glyphs[i]);
        const QRectF b = g.boundingRect();
        g.translate(centres[i].x() - b.center().x(), centres[i].y() - b.center().y());
        p.drawPath(g);
    }
    // worn specks where the ink did not take
    p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    // DestinationOut erases by the alpha of the brush and ignores its colour: 150 of 255 takes
    // away about 59 percent, so specks look thin, not punched through. This must come last to wear
    // the border and glyphs too.
    for (int i = 0; i < 140; ++i) {
        // The fractional part of a large multiple of a sine scatters the specks; x and y use
        // different factors so they do not line up. The absolute value keeps the result in 0 to 1.
        const double x = std::fmod(std::abs(std::sin(i * 12.9898) * 43758.5453), 1.0) * size;
        const double y = std::fmod(std::abs(std::sin(i * 78.233) * 12543.113), 1.0) * size;
        const double r = size * (0.003 + 0.006 * std::fmod(i * 0.37, 1.0));
        p.setBrush(QColor(0, 0, 0, 150));
        p.drawEllipse(QPointF(x, y), r, r);
    }
    return img;
}

QImage paint_portrait_frame(int size) {
    QImage img = blank(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const auto octagon = [size](double inset) {
        // Cutting 0.29 of the side from each corner is close to a regular octagon, with straight
        // sides of 0.42 and slanted ones of 0.41. It also keeps the band almost equally thick on
        // straight and slanted sides when the inset grows.
        const double a = inset, b = size - inset, cut = (b - a) * 0.29;
        QPolygonF poly;
        poly << QPointF(a + cut, a) << QPointF(b - cut, a) << QPointF(b, a + cut) << QPointF(b, b - cut)
             << QPointF(b - cut, b) << QPointF(a + cut, b) << QPointF(a, b - cut) << QPointF(a, a + cut);
        return poly;
    };
    const double band = size * 0.075;
    QPainterPath ring;
    ring.addPolygon(octagon(size * 0.02));
    ring.closeSubpath();
    QPainterPath hole;
    hole.addPolygon(octagon(size * 0.02 + band));
    hole.closeSubpath();
    // Subtracting the hole leaves the middle transparent, and the pen then outlines both the outer
    // and the inner edge.
    ring = ring.subtracted(hole);
    QLinearGradient g(0, 0, size, size);
    g.setColorAt(0.0, QColor(0xF4, 0xE0, 0xA8));
    g.setColorAt(0.5, QColor(0xC9, 0xA2, 0x58));
    g.setColorAt(1.0, QColor(0x8E, 0x6A, 0x2E));
    p.setPen(QPen(QColor(0x3A, 0x26, 0x0C), size * 0.012));
    p.setBrush(g);
    p.drawPath(ring);
    // an inner hairline and begonia buds at the eight corners
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0xF8, 0xE8, 0xC0, 150), size * 0.008));
    p.drawPolygon(octagon(size * 0.02 + band * 0.5));
    const QPolygonF corners = octagon(size * 0.02 + band * 0.5);
    // The buds sit on the middle of the band. At 192 px a bud with its outline reaches 5.8 px from
    // its centre and half the band is 7.2, so it stays on the gold.
    for (const QPointF& c : corners) {
        p.setPen(QPen(QColor(0x5A, 0x10, 0x0C), size * 0.008));
        p.setBrush(QColor(0xC8, 0x3A, 0x30));
        p.drawEllipse(c, size * 0.026, size * 0.026);
    }
    return img;
}

QImage paint_slot_frame(int w, int h) {
    QImage img = blank(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // a dark lacquer niche with a bevelled rosewood rim and a gold inlay line
    const QRectF outer(2, 2, w - 4, h - 4);
    QLinearGradient rim(0, 0, 0, h);
    rim.setColorAt(0.0, QColor(0x6A, 0x3A, 0x26));
    rim.setColorAt(0.5, QColor(0x3E, 0x1F, 0x15));
    rim.setColorAt(1.0, QColor(0x24, 0x11, 0x0C));
    p.setPen(QPen(QColor(0x14, 0x08, 0x05), 2));
    p.setBrush(rim);
    p.drawRoundedRect(outer, 10, 10);
    // Nested insets, measured from the outer rectangle: gold line at 5 px, niche at 9. The rim
    // gradient stays visible as the strip around the niche.
    const QRectF niche = outer.adjusted(9, 9, -9, -9);
    QLinearGradient back(0, niche.top(), 0, niche.bottom());
    back.setColorAt(0.0, QColor(0x0D, 0x10, 0x18));
    back.setColorAt(1.0, QColor(0x16, 0x1A, 0x26));
    p.setPen(Qt::NoPen);
    p.setBrush(back);
    p.drawRoundedRect(niche, 6, 6);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0xD8, 0xB4, 0x66, 200), 1.6));
    p.drawRoundedRect(outer.adjusted(5, 5, -5, -5), 7, 7);
    p.setPen(QPen(QColor(0xF2, 0xDF, 0xAE, 70), 1));
    // The highlight starts 6 px in, where the niche's rounded corners end, so it does not stick
    // out past them.
    p.drawLine(QPointF(niche.left() + 6, niche.top() + 1), QPointF(niche.right() - 6, niche.top() + 1));
    // brass corner studs
    for (const QPointF c : {outer.topLeft() + QPointF(5, 5), outer.topRight() + QPointF(-5, 5),
                            outer.bottomLeft() + QPointF(5, -5), outer.bottomRight() + QPointF(-5, -5)}) {
        p.setPen(QPen(QColor(0x3A, 0x26, 0x0C), 1));
        p.setBrush(QColor(0xE2, 0xC2, 0x76));
        p.drawEllipse(c, 3.2, 3.2);
    }
    return img;
}

QImage paint_scroll_frame(int w, int h) {
    QImage img = blank(w, h);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // a hanging scroll: silk mount in deep indigo, gold borders, wooden
    // rollers top and bottom
    const QRectF silk(4, 10, w - 8, h - 20);
    QLinearGradient g(0, 0, w, 0);
    g.setColorAt(0.0, QColor(0x12, 0x1B, 0x2E));
    g.setColorAt(0.5, QColor(0x1C, 0x28, 0x42));
    g.setColorAt(1.0, QColor(0x12, 0x1B, 0x2E));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRect(silk);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0xC9, 0xA8, 0x6A), 2.2));
    p.drawRect(silk.adjusted(5, 5, -5, -5));
    p.setPen(QPen(QColor(0xE8, 0xD4, 0xA2, 120), 1));
    p.drawRect(silk.adjusted(10, 10, -10, -10));
    // The gradient is rebuilt for each roller because its coordinates belong to the picture, not
    // to the shape. At h = 144 the rollers cover 4 to 14 and 130 to 140.
    for (double y : {4.0, double(h - 14)}) {
        QLinearGradient wood(0, y, 0, y + 10);
        wood.setColorAt(0.0, QColor(0x8A, 0x52, 0x2C));
        wood.setColorAt(0.5, QColor(0x5A, 0x30, 0x18));
        wood.setColorAt(1.0, QColor(0x2E, 0x16, 0x0A));
        p.setPen(QPen(QColor(0x1A, 0x0C, 0x05), 1));
        p.setBrush(wood);
        p.drawRoundedRect(QRectF(0, y, w, 10), 4, 4);
    }
    return img;
}

}  // namespace uiart

/*
 * Draws small raster pictures in memory and returns them as QImages. The public functions share no
 * state and can be called in any order: each makes a premultiplied ARGB image, clears it because a
 * new QImage holds undefined pixels, paints back to front and ends the painter before returning.
 * Helpers in the unnamed namespace carry the common look: text becomes an outline, so that it can
 * be centred by its ink, haloed and filled with a ramp, and seals and tiles are built from rounded
 * rectangles.
 */
#include "emblem_painter.h"
#include "gradients.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace lobbyart {
namespace {

const QColor GOLD(0xc9, 0xa8, 0x6a), GOLD_LIGHT(0xf3, 0xe2, 0xb0), GOLD_DARK(0x7a, 0x5a, 0x26);
const QColor CINNABAR(0xa8, 0x28, 0x24);
const QColor INK(0x14, 0x0e, 0x12);

// The font comes in by value, so the caller's copy keeps its size. The cast drops the fraction:
// 206 * 0.74 is 152.44 and gives 152 px. Qt takes sizes above zero, so px must be at least 1.
QFont sized(QFont f, double px) {
    f.setPixelSize(int(px));
    return f;
}

QLinearGradient gold_gradient(double top, double bottom) {
    return vertical_ramp(top, bottom, GOLD_LIGHT, GOLD, GOLD_DARK);
}

// Text as a path, centred on c.
QPainterPath text_path(const QString& text, const QFont& font, const QPointF& c) {
    // addText puts the baseline at the origin. The shift then moves the centre of the inked
    // outline, not of the font's line box, onto c.
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF b = path.boundingRect();
    path.translate(c - b.center());
    return path;
}

// Sizes are shares of r, so the seal scales as one piece. In the default logo r is 103 px square:
// the frame sits 8.24 px in and the font is 37 px, which lets two characters stand side by side.
void carved_seal(QPainter& p, const QRectF& r, const QString& text, const QFont& font) {
    QPainterPath seal;
    seal.addRoundedRect(r, r.width() * 0.08, r.width() * 0.08);
    QRadialGradient g(r.center() - QPointF(r.width() * 0.15, r.height() * 0.15), r.width() * 0.9);
    g.setColorAt(0, CINNABAR.lighter(135));
    g.setColorAt(1, CINNABAR.darker(130));
    p.fillPath(seal, g);
    p.strokePath(seal, QPen(CINNABAR.darker(170), r.width() * 0.02));
    p.strokePath(QPainterPath([&] {
                     QPainterPath in;
                     in.addRoundedRect(r.adjusted(r.width() * 0.08, r.width() * 0.08, -r.width() * 0.08, -r.width() * 0.08),
                                       r.width() * 0.05, r.width() * 0.05);
                     return in;
                 }()),
                 QPen(QColor(0xfb, 0xee, 0xe0, 220), r.width() * 0.035));
    const QPainterPath t = text_path(text, sized(font, r.height() * 0.36), r.center());
    p.fillPath(t, QColor(0xfb, 0xee, 0xe0));
}

void paint_tile(QPainter& p, const QRectF& face, double depth, const QString& glyph, const QFont& font,
                const QColor& glyph_color, bool gold) {
    // the green back below the ivory face gives the tile its thickness
    QPainterPath body;
    // The back is the face's own shape moved down by depth and painted first, so the face hides
    // all of it but a strip at the bottom edge. In the other order it would cover the face.
    body.addRoundedRect(face.translated(0, depth), 12, 12);
    p.fillPath(body, gold ? QColor(0x9a, 0x6a, 0x1c) : QColor(0x1d, 0x6b, 0x52));
    p.strokePath(body, QPen(INK, 3));
    QPainterPath f;
    f.addRoundedRect(face, 12, 12);
    QLinearGradient g(face.topLeft(), face.bottomRight());
    if (gold) {
        g.setColorAt(0, QColor(0xff, 0xef, 0xb8));
        g.setColorAt(1, QColor(0xd8, 0xa8, 0x48));
    } else {
        g.setColorAt(0, QColor(0xfb, 0xf7, 0xee));
        g.setColorAt(1, QColor(0xe2, 0xd8, 0xc4));
    }
    p.fillPath(f, g);
    p.strokePath(f, QPen(INK, 3));
    p.fillPath(text_path(glyph, sized(font, face.height() * 0.56), face.center()), glyph_color);
}

}  // namespace

QImage paint_logo(const EmblemFonts& fonts, int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath title = text_path(QStringLiteral("汀岚"), sized(fonts.calligraphy, h * 0.74),
                                         QPointF(w * 0.38, h * 0.42));
    // a dark halo, then the gold
    p.strokePath(title, QPen(QColor(0x0a, 0x06, 0x08, 200), 16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The 16 px pen is centred on the outline: 8 px shows outside the letters and the gold fill
    // hides the inner half, so the fill must come after the halo. The ramp runs over the title's
    // real bounds, which puts the lightest and darkest gold on the strokes themselves.
    const QRectF tb = title.boundingRect();
    p.fillPath(title, gold_gradient(tb.top(), tb.bottom()));
    p.strokePath(title, QPen(GOLD_DARK, 2));
    carved_seal(p, QRectF(w * 0.76, h * 0.1, h * 0.5, h * 0.5), QStringLiteral("牌馆"), fonts.serif);
    // the line under it
    const QPainterPath sub = text_path(QStringLiteral("福州十六张 · 开金"), sized(fonts.serif, h * 0.13),
                                       QPointF(w * 0.5, h * 0.88));
    p.fillPath(sub, GOLD_LIGHT);
    p.setPen(QPen(GOLD, 2));
    p.drawLine(QPointF(w * 0.06, h * 0.88), QPointF(w * 0.24, h * 0.88));
    p.drawLine(QPointF(w * 0.76, h * 0.88), QPointF(w * 0.94, h * 0.88));
    p.end();
    return img;
}

QImage paint_switch_seal(const EmblemFonts& fonts, int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The margin leaves room for the gold border, half of which falls outside r: at size 160 the
    // margin is 9.6 px and the border reaches out 2.8 px.
    const double m = size * 0.06;
    QRectF r(m, m, size - 2 * m, size - 2 * m);
    QPainterPath seal;
    seal.addRoundedRect(r, size * 0.1, size * 0.1);
    QRadialGradient g(r.center() - QPointF(size * 0.14, size * 0.16), size * 0.9);
    g.setColorAt(0, CINNABAR.lighter(140));
    g.setColorAt(1, CINNABAR.darker(135));
    p.fillPath(seal, g);
    p.strokePath(seal, QPen(GOLD, size * 0.035));
    // two characters stacked, carved out
    const QFont f = sized(fonts.serif, size * 0.32);
    p.fillPath(text_path(QStringLiteral("易"), f, QPointF(size * 0.5, size * 0.32)), QColor(0xfb, 0xee, 0xe0));
    p.fillPath(text_path(QStringLiteral("角"), f, QPointF(size * 0.5, size * 0.68)), QColor(0xfb, 0xee, 0xe0));
    // worn edge
    p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    // DestinationOut uses just the alpha of what is drawn: 160 of 255 takes away about 63 percent
    // of the seal's opacity, and the black never shows. The mode stays set until the painter ends,
    // so further painting belongs above it.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 18; ++i) {
        // A step of 2.4 radians, about 137.5 degrees, scatters the 18 spots without lining them
        // up. Their circle passes just outside the middles of the sides and well inside the
        // corners, so the wear shows most toward the corners.
        const double a = i * 2.4;
        const QPointF c = r.center() + QPointF(std::cos(a), std::sin(a)) * (size * 0.47);
        p.setBrush(QColor(0, 0, 0, 160));
        p.drawEllipse(c, size * 0.012 * (1 + i % 3), size * 0.012 * (1 + i % 2));
    }
    p.end();
    return img;
}

QImage paint_mahjong_artifact(const EmblemFonts& fonts, int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient halo(QPointF(w * 0.55, h * 0.5), w * 0.5);
    halo.setColorAt(0, QColor(255, 200, 120, 90));
    halo.setColorAt(1, QColor(255, 200, 120, 0));
    p.fillRect(img.rect(), halo);
    // Tile sizes are fixed pixels while positions are shares of w and h, so another picture size
    // moves the tiles apart or together without resizing them. At 560 px wide the row's centres
    // are 123.2 px apart, against 110 px for a tile.
    const double tw = 110, th = 148, depth = 22;
    // a row of three lying back, then two standing, then the gold on top
    struct T {
        double x, y, rot;
        QString glyph;
        QColor color;
        bool gold;
    };
    // Array order is paint order, so the gold tile, last, lies over the row.
    const T tiles[] = {
        {w * 0.22, h * 0.56, -14, QStringLiteral("發"), QColor(0x1d, 0x6b, 0x52), false},
        {w * 0.44, h * 0.6, 4, QStringLiteral("中"), CINNABAR, false},
        {w * 0.66, h * 0.56, 16, QStringLiteral("萬"), INK, false},
        {w * 0.46, h * 0.36, -6, QStringLiteral("金"), CINNABAR, true},
    };
    for (const T& t : tiles) {
        p.save();
        p.translate(t.x, t.y);
        p.rotate(t.rot);
        // drop shadow
        QPainterPath sh;
        // The shadow is tall enough for face and back together, 148 + 22 = 170 px. It is drawn in
        // the tile's own loop step, so it also falls on the tiles painted before.
        sh.addRoundedRect(QRectF(-tw / 2 + 8, -th / 2 + 16, tw, th + depth), 14, 14);
        p.fillPath(sh, QColor(0, 0, 0, 90));
        paint_tile(p, QRectF(-tw / 2, -th / 2, tw, th), depth, t.glyph, fonts.serif, t.color, t.gold);
        p.restore();
    }
    // sparkles around the gold
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i) {
        const double a = i * 1.05 + 0.3;
        const QPointF c(w * 0.46 + std::cos(a) * 120, h * 0.32 + std::sin(a) * 90);
        QRadialGradient s(c, 16);
        s.setColorAt(0, QColor(255, 240, 200, 230));
        s.setColorAt(1, QColor(255, 220, 150, 0));
        p.setBrush(s);
        p.drawEllipse(c, 16, 16);
    }
    p.end();
    return img;
}

QImage paint_poker_artifact(const EmblemFonts& fonts, int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient halo(QPointF(w * 0.55, h * 0.55), w * 0.5);
    halo.setColorAt(0, QColor(255, 210, 130, 80));
    halo.setColorAt(1, QColor(255, 210, 130, 0));
    p.fillRect(img.rect(), halo);
    const double cw = 150, ch = 214;
    // The cards turn about a point below their bottom edge: r ends 40 px above the pivot, which
    // opens the fan.
    const QPointF pivot(w * 0.52, h * 0.92);
    const struct {
        QString rank, suit;
        QColor color;
    } cards[] = {{QStringLiteral("10"), QStringLiteral("♣"), INK},
                 {QStringLiteral("J"), QStringLiteral("♦"), CINNABAR},
                 {QStringLiteral("Q"), QStringLiteral("♥"), CINNABAR},
                 {QStringLiteral("K"), QStringLiteral("♠"), INK},
                 {QStringLiteral("A"), QStringLiteral("♠"), INK}};
    // The count and the angles, -36 to 36 in steps of 18, are written for five cards; another
    // entry needs both changed. Later cards cover the right part of earlier ones, so rank and
    // small suit stand in the top left corner, which stays in view.
    for (int i = 0; i < 5; ++i) {
        p.save();
        p.translate(pivot);
        p.rotate(-36 + i * 18);
        const QRectF r(-cw / 2, -ch - 40, cw, ch);
        QPainterPath sh;
        sh.addRoundedRect(r.translated(6, 8), 14, 14);
        p.fillPath(sh, QColor(0, 0, 0, 80));
        QPainterPath card;
        card.addRoundedRect(r, 14, 14);
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, QColor(0xfd, 0xfa, 0xf2));
        g.setColorAt(1, QColor(0xe6, 0xdc, 0xc8));
        p.fillPath(card, g);
        p.strokePath(card, QPen(GOLD_DARK, 3));
        p.strokePath([&] {
            QPainterPath in;
            in.addRoundedRect(r.adjusted(8, 8, -8, -8), 9, 9);
            return in;
        }(), QPen(GOLD, 1.5));
        p.fillPath(text_path(cards[i].rank, sized(fonts.serif, 34), r.topLeft() + QPointF(28, 32)), cards[i].color);
        p.fillPath(text_path(cards[i].suit, sized(fonts.serif, 28), r.topLeft() + QPointF(28, 64)), cards[i].color);
        p.fillPath(text_path(cards[i].suit, sized(fonts.serif, 84), r.center() + QPointF(6, 10)), cards[i].color);
        p.restore();
    }
    p.end();
    return img;
}

QImage paint_tier_seal(const QString& medal, int size) {
    QColor enamel(0xc9, 0x92, 0x2a);
    if (medal == QLatin1String("ink")) enamel = QColor(0x6e, 0x4a, 0x30);  // bronze-dark
    else if (medal == QLatin1String("azure")) enamel = QColor(0x4a, 0x6e, 0x9c);
    else if (medal == QLatin1String("jade")) enamel = QColor(0x1f, 0x8a, 0x6a);
    else if (medal == QLatin1String("crimson")) enamel = QColor(0xb0, 0x24, 0x30);
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(size / 2.0, size / 2.0);
    const double r = size * 0.47;
    // scalloped gold rim
    QPainterPath rim;
    const int lobes = 12;
    // Each lobe gets 8 points, 96 in all, and the extra step returns to the start. The radius
    // swings between 0.88 r and r, at size 192 from 79.4 to 90.2 px. The enamel disc stops at 0.76
    // r, inside the valleys, so gold is left all round.
    for (int i = 0; i <= lobes * 8; ++i) {
        const double a = i * 2 * M_PI / (lobes * 8);
        const double rr = r * (0.94 + 0.06 * std::cos(a * lobes));
        const QPointF pt = c + QPointF(std::cos(a), std::sin(a)) * rr;
        if (i == 0) rim.moveTo(pt);
        else rim.lineTo(pt);
    }
    rim.closeSubpath();
    p.fillPath(rim, gold_gradient(c.y() - r, c.y() + r));
    p.strokePath(rim, QPen(GOLD_DARK, size * 0.015));
    // enamel face
    QRadialGradient g(c - QPointF(r * 0.25, r * 0.3), r);
    g.setColorAt(0, enamel.lighter(150));
    g.setColorAt(0.7, enamel);
    g.setColorAt(1, enamel.darker(160));
    p.setPen(QPen(GOLD_DARK, size * 0.02));
    p.setBrush(g);
    p.drawEllipse(c, r * 0.76, r * 0.76);
    p.setPen(QPen(QColor(0xf3, 0xe2, 0xb0, 150), size * 0.012));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r * 0.64, r * 0.64);
    // a gloss
    QPainterPath gloss;
    gloss.addEllipse(QRectF(c.x() - r * 0.5, c.y() - r * 0.66, r, r * 0.5));
    // The ramp covers exactly the ellipse's height, so the gloss has faded to nothing at its lower
    // edge.
    QLinearGradient gl(0, c.y() - r * 0.66, 0, c.y() - r * 0.16);
    gl.setColorAt(0, QColor(255, 255, 255, 80));
    gl.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillPath(gloss, gl);
    p.end();
    return img;
}

QImage paint_icon(const QString& name, int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The shapes below lie on a 64 by 64 grid. The scale also widens the pen: at size 128 its 4.5
    // units become 9 px. A name that matches no branch returns a fully transparent image.
    const double s = size / 64.0;
    p.scale(s, s);
    const QPen pen(Qt::white, 4.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    if (name == QLatin1String("dorm")) {
        // a house with an upturned roof
        QPainterPath roof;
        roof.moveTo(6, 30);
        roof.quadTo(20, 26, 32, 10);
        roof.quadTo(44, 26, 58, 30);
        p.drawPath(roof);
        p.drawRect(QRectF(14, 30, 36, 26));
        p.drawRect(QRectF(27, 40, 10, 16));
    } else if (name == QLatin1String("cosmetic")) {
        // a robe on a hanger
        QPainterPath robe;
        robe.moveTo(32, 14);
        robe.lineTo(12, 24);
        robe.lineTo(8, 36);
        robe.lineTo(18, 38);
        robe.lineTo(20, 56);
        robe.lineTo(44, 56);
        robe.lineTo(46, 38);
        robe.lineTo(56, 36);
        robe.lineTo(52, 24);
        robe.closeSubpath();
        p.drawPath(robe);
        p.drawLine(QPointF(26, 17), QPointF(32, 32));
        p.drawLine(QPointF(38, 17), QPointF(32, 32));
        // Arc angles are in sixteenths of a degree, counter-clockwise from three o'clock: 180 * 16
        // from 0 is the upper half, here the hanger's hook.
        p.drawArc(QRectF(27, 4, 10, 10), 0, 180 * 16);
    } else if (name == QLatin1String("friends")) {
        p.drawEllipse(QPointF(24, 22), 9, 9);
        p.drawArc(QRectF(8, 34, 32, 30), 0, 180 * 16);
        p.drawEllipse(QPointF(44, 20), 7, 7);
        p.drawArc(QRectF(34, 30, 26, 26), 20 * 16, 160 * 16);
    } else if (name == QLatin1String("account")) {
        p.drawEllipse(QPointF(32, 32), 26, 26);
        p.drawEllipse(QPointF(32, 26), 9, 9);
        p.drawArc(QRectF(16, 38, 32, 26), 30 * 16, 120 * 16);
    }
    p.end();
    return img;
}

}  // namespace lobbyart

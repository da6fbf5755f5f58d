/*
 * Paints a half-length figure for one of four character ids, in layers from back to front, on a
 * transparent image. paint_figure settles the id, fetches its Look, then runs the layers: back
 * hair, neck, body, sleeves, the held object with its hands, ears, face, eyes and front hair.
 * Later layers hide the joins of earlier ones, so the order is part of the drawing. Shapes are
 * laid out in canvas pixels about the midline x = 450, or as shares of the Head box.
 * paint_portrait works on a finished figure and relies on the same coordinates.
 */
#include "figure_painter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>

#include <cmath>

namespace lobbyart {
namespace {

const QColor INK(0x1a, 0x12, 0x1c);
const QColor SKIN(0xf4, 0xdc, 0xc8);
const QColor SKIN_SHADE(0xdc, 0xb2, 0x98);

struct Look {
    // look_of fills these by position, so a new colour has to go into each of its four lists at
    // the same place, ahead of width.
    QColor robe, robe_dark, collar, inner, sash, hair, hair_light, accent;
    double width = 1.0;  // body width factor
};

Look look_of(const QString& id) {
    if (id == QLatin1String("shenwan"))
        return {QColor(0xf2, 0xc4, 0xd4), QColor(0xb8, 0x6f, 0x92), QColor(0xb8, 0x2e, 0x63), QColor(0xfb, 0xf3, 0xf0),
                QColor(0x7c, 0x1f, 0x4a), QColor(0x22, 0x16, 0x26), QColor(0x4a, 0x32, 0x52), QColor(0xf4, 0x72, 0xb6), 0.96};
    if (id == QLatin1String("chenbo"))
        return {QColor(0x8a, 0x56, 0x24), QColor(0x4a, 0x2a, 0x10), QColor(0xe8, 0xa3, 0x2c), QColor(0xf1, 0xe6, 0xcf),
                QColor(0x2c, 0x1a, 0x0e), QColor(0xc9, 0xc6, 0xc0), QColor(0xf2, 0xf0, 0xea), QColor(0xf5, 0x9e, 0x0b), 1.12};
    if (id == QLatin1String("luming"))
        return {QColor(0x24, 0x44, 0x7e), QColor(0x10, 0x1f, 0x42), QColor(0x7d, 0xb4, 0xf5), QColor(0xe6, 0xee, 0xf8),
                QColor(0x0c, 0x16, 0x30), QColor(0x1c, 0x1e, 0x2a), QColor(0x3a, 0x40, 0x58), QColor(0x60, 0xa5, 0xfa), 1.0};
    // The linqing colours, also used for any id not matched above.
    return {QColor(0x1f, 0x4a, 0x44), QColor(0x0c, 0x22, 0x20), QColor(0x3c, 0xb8, 0x8a), QColor(0xf3, 0xf1, 0xe8),
            QColor(0x12, 0x2a, 0x26), QColor(0x14, 0x14, 0x1c), QColor(0x34, 0x38, 0x46), QColor(0x34, 0xd3, 0x99), 1.0};
}

QPen ink_pen(double w) { return QPen(INK, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// Fills a path with a horizontal light-to-shadow gradient and outlines it.
void fill_shaded(QPainter& p, const QPainterPath& path, const QColor& base, const QColor& dark, double outline = 5) {
    // The ramp spans the path's own bounds, so the light falls left of the middle on any shape:
    // the body at width 1.0 runs from 165 to 735 and is lightest near x = 325. A mirrored shape is
    // lit from the same side as its twin. An outline of 0 leaves the ink off.
    const QRectF b = path.boundingRect();
    QLinearGradient g(b.left(), 0, b.right(), 0);
    g.setColorAt(0.0, dark);
    g.setColorAt(0.28, base.lighter(108));
    g.setColorAt(0.55, base);
    g.setColorAt(1.0, dark);
    p.fillPath(path, g);
    if (outline > 0) p.strokePath(path, ink_pen(outline));
}

QPainterPath mirrored(const QPainterPath& path, double cx) {
    QTransform t;
    // QTransform applies the last call first: x is negated, then shifted by 2 * cx, so x becomes 2
    // * cx - x. About 450, 250 goes to 650.
    t.translate(2 * cx, 0);
    t.scale(-1, 1);
    return t.map(path);
}

QPainterPath face_path(double cx, double cy, double w, double h) {
    QPainterPath half;
    half.moveTo(cx, cy - 0.55 * h);
    half.cubicTo(cx + 0.3 * w, cy - 0.55 * h, cx + 0.5 * w, cy - 0.35 * h, cx + 0.5 * w, cy - 0.05 * h);
    half.cubicTo(cx + 0.5 * w, cy + 0.15 * h, cx + 0.42 * w, cy + 0.3 * h, cx + 0.3 * w, cy + 0.4 * h);
    half.cubicTo(cx + 0.18 * w, cy + 0.5 * h, cx + 0.08 * w, cy + 0.52 * h, cx, cy + 0.52 * h);
    // The half runs from crown to chin along the right side, and its mirror image runs the same
    // way down the left. Reversing that one lets the outline go on from the chin up to the crown,
    // so the two form one loop. Both ends lie on cx, which keeps the join without a gap.
    QPainterPath other = mirrored(half, cx).toReversed();
    QPainterPath face = half;
    face.connectPath(other);
    face.closeSubpath();
    return face;
}

// ---------------------------------------------------------------- body

QPainterPath body_path(double k) {
    const double cx = 450;
    // Widths scale about the midline, so points on cx stay put: X(250) is 250 at k = 1.0 and 226
    // at 1.12.
    auto X = [&](double x) { return cx + (x - cx) * k; };
    QPainterPath half;
    half.moveTo(cx, 486);
    half.lineTo(X(390), 488);
    half.cubicTo(X(330), 500, X(270), 520, X(250), 580);
    half.cubicTo(X(225), 660, X(200), 900, X(165), 1400);
    half.lineTo(cx, 1400);
    QPainterPath body = half;
    body.connectPath(mirrored(half, cx).toReversed());
    body.closeSubpath();
    return body;
}

void paint_body(QPainter& p, const Look& lk, const QString& id) {
    const QPainterPath body = body_path(lk.width);
    fill_shaded(p, body, lk.robe, lk.robe_dark);
    // folds
    p.save();
    // The clip trims folds, collar and sash to the robe. The sash is a plain 700 px band, wider
    // than the robe at its height, and would stick out at the sides without it.
    p.setClipPath(body);
    QPen fold(lk.robe_dark, 4, Qt::SolidLine, Qt::RoundCap);
    fold.setColor(QColor(lk.robe_dark.red(), lk.robe_dark.green(), lk.robe_dark.blue(), 150));
    p.setPen(fold);
    for (int i = 0; i < 5; ++i) {
        const double x = 300 + i * 75;
        QPainterPath f;
        f.moveTo(x, 980);
        f.cubicTo(x - 8, 1120, x + 10, 1260, x - 14 + i * 6, 1400);
        p.drawPath(f);
    }
    // inner layer, then the crossed collar (the right panel over the left)
    QPainterPath inner;
    inner.moveTo(392, 486);
    inner.lineTo(450, 660);
    inner.lineTo(508, 486);
    inner.closeSubpath();
    p.fillPath(inner, lk.inner);
    p.strokePath(inner, ink_pen(3));
    QPainterPath under;
    under.moveTo(398, 484);
    under.lineTo(470, 640);
    p.strokePath(under, QPen(lk.collar.darker(125), 30, Qt::SolidLine, Qt::FlatCap));
    QPainterPath over;
    over.moveTo(506, 482);
    over.cubicTo(480, 560, 430, 690, 372, 800);
    // Three strokes on one path build the band: 38 px of ink shows as a 4 px edge on each side of
    // the 30 px colour, with a thin light line on top. The tassel, the side locks and the
    // moustache use the same pair of ink below and colour above. Flat caps end the band at the
    // path's ends. The collar's points are fixed and do not scale with the body width.
    p.strokePath(over, QPen(INK, 38, Qt::SolidLine, Qt::FlatCap));
    p.strokePath(over, QPen(lk.collar, 30, Qt::SolidLine, Qt::FlatCap));
    p.strokePath(over, QPen(lk.collar.lighter(140), 4, Qt::SolidLine, Qt::FlatCap));
    // sash with its knot
    const QRectF sash(100, 880, 700, 66);
    QLinearGradient sg(0, sash.top(), 0, sash.bottom());
    sg.setColorAt(0, lk.sash.lighter(150));
    sg.setColorAt(1, lk.sash);
    p.fillRect(sash, sg);
    p.setPen(ink_pen(4));
    p.drawLine(QPointF(100, sash.top()), QPointF(800, sash.top()));
    p.drawLine(QPointF(100, sash.bottom()), QPointF(800, sash.bottom()));
    p.fillRect(QRectF(100, sash.center().y() - 3, 700, 6), lk.accent);
    p.restore();
    // the knot's tassels hang over the robe
    QPainterPath tassel;
    tassel.moveTo(560, 930);
    tassel.cubicTo(566, 1000, 556, 1060, 572, 1120);
    p.strokePath(tassel, QPen(INK, 12, Qt::SolidLine, Qt::RoundCap));
    p.strokePath(tassel, QPen(lk.accent, 7, Qt::SolidLine, Qt::RoundCap));
    p.setPen(ink_pen(3));
    p.setBrush(lk.accent.lighter(115));
    p.drawEllipse(QPointF(560, 924), 16, 14);
    if (id == QLatin1String("chenbo")) {
        // a dark waistcoat over the robe
        QPainterPath vest;
        // Painted after the sash, the two panels cover it except for a strip down the middle,
        // about 48 px wide at sash height.
        vest.moveTo(300, 560);
        vest.cubicTo(330, 520, 380, 500, 400, 496);
        vest.lineTo(440, 700);
        vest.lineTo(420, 1000);
        vest.lineTo(250, 1000);
        vest.cubicTo(250, 800, 260, 640, 300, 560);
        p.fillPath(vest, QColor(0x2a, 0x1a, 0x12));
        p.strokePath(vest, ink_pen(4));
        const QPainterPath vest2 = mirrored(vest, 450);
        p.fillPath(vest2, QColor(0x2a, 0x1a, 0x12));
        p.strokePath(vest2, ink_pen(4));
        p.setBrush(lk.collar);
        p.setPen(ink_pen(2));
        for (int i = 0; i < 4; ++i) p.drawEllipse(QPointF(470, 720 + i * 70), 9, 9);
    }
}

// Both wide sleeves: cuffs meet in front where the hands hold the object.
void paint_sleeves(QPainter& p, const Look& lk) {
    const double k = lk.width;
    // Uses the same scaling as body_path, so the shoulders stay in line when the width changes.
    // The right sleeve is the left one mirrored about 450.
    auto X = [&](double x) { return 450 + (x - 450) * k; };
    QPainterPath left;
    left.moveTo(X(262), 575);
    left.cubicTo(X(214), 700, X(190), 900, X(200), 1090);
    left.cubicTo(X(250), 1140, X(360), 1120, X(420), 1064);
    left.lineTo(X(432), 900);
    left.cubicTo(X(372), 860, X(320), 760, X(304), 640);
    left.closeSubpath();
    const QPainterPath right = mirrored(left, 450);
    for (const QPainterPath& s : {left, right}) {
        fill_shaded(p, s, lk.robe.lighter(104), lk.robe_dark);
        // a broad cuff band
        p.save();
        // The pen is centred on the outline, so the clip leaves its inner 13 px. That band covers
        // the inner half of the ink line drawn by fill_shaded, hence the outline is stroked again
        // once the clip is gone.
        p.setClipPath(s);
        p.strokePath(s, QPen(lk.collar, 26));
        p.restore();
        p.strokePath(s, ink_pen(5));
    }
}

void paint_hand(QPainter& p, const QPointF& c, double angle) {
    p.save();
    // From here the hand is drawn round its own centre, and a positive angle turns it clockwise.
    // save and restore keep the move and the pen from reaching the caller.
    p.translate(c);
    p.rotate(angle);
    QPainterPath hand;
    hand.addRoundedRect(QRectF(-26, -20, 52, 40), 18, 18);
    p.fillPath(hand, SKIN);
    p.strokePath(hand, ink_pen(3.5));
    p.setPen(QPen(SKIN_SHADE.darker(115), 2.5, Qt::SolidLine, Qt::RoundCap));
    for (int i = -1; i <= 1; ++i) p.drawLine(QPointF(-8 + i * 11, -16), QPointF(-8 + i * 11, -4));
    p.restore();
}

// ---------------------------------------------------------------- objects

void paint_fan(QPainter& p) {
    const QPointF pivot(505, 925);
    const double r_out = 215, r_in = 44;
    // Degrees count counter-clockwise from three o'clock, as Qt's arcs take them: the leaf runs
    // from 28 to 146, so its middle is at 87, nearly upright.
    const double a0 = 28, span = 118;
    QPainterPath leaf;
    const QRectF outer(pivot.x() - r_out, pivot.y() - r_out, 2 * r_out, 2 * r_out);
    const QRectF inner(pivot.x() - r_in, pivot.y() - r_in, 2 * r_in, 2 * r_in);
    leaf.arcMoveTo(outer, a0);
    leaf.arcTo(outer, a0, span);
    // The inner arc runs back the other way; arcTo itself adds the straight edge between the two
    // arcs.
    leaf.arcTo(inner, a0 + span, -span);
    leaf.closeSubpath();
    QRadialGradient g(pivot, r_out);
    g.setColorAt(0.2, QColor(0xf6, 0xee, 0xdc));
    g.setColorAt(1.0, QColor(0xe4, 0xd6, 0xb6));
    p.fillPath(leaf, g);
    p.save();
    p.setClipPath(leaf);
    // ink mountains on the leaf
    QPainterPath hills;
    hills.moveTo(pivot.x() - 220, pivot.y() - 100);
    hills.cubicTo(pivot.x() - 150, pivot.y() - 210, pivot.x() - 90, pivot.y() - 120, pivot.x() - 40, pivot.y() - 175);
    hills.cubicTo(pivot.x() + 10, pivot.y() - 230, pivot.x() + 60, pivot.y() - 140, pivot.x() + 130, pivot.y() - 190);
    hills.lineTo(pivot.x() + 230, pivot.y() - 60);
    hills.lineTo(pivot.x() - 220, pivot.y() - 60);
    hills.closeSubpath();
    p.fillPath(hills, QColor(0x2a, 0x3a, 0x38, 150));
    p.setPen(QPen(QColor(0xb8, 0x2a, 0x26), 1));
    p.setBrush(QColor(0xb8, 0x2a, 0x26));
    p.drawRect(QRectF(pivot.x() + 70, pivot.y() - 200, 14, 18));
    // ribs
    p.setPen(QPen(QColor(0x8a, 0x6a, 0x40, 160), 2));
    for (int i = 0; i <= 12; ++i) {
        // cos and sin need radians, and the y part is negated because screen y grows downward
        // while the arc angles count upward. The 13 ribs are 118 / 12, about 9.8 degrees, apart,
        // with the outer two on the leaf's edges.
        const double a = (a0 + span * i / 12.0) * M_PI / 180;
        p.drawLine(pivot + QPointF(std::cos(a) * r_in, -std::sin(a) * r_in),
                   pivot + QPointF(std::cos(a) * r_out, -std::sin(a) * r_out));
    }
    p.restore();
    p.strokePath(leaf, ink_pen(4));
    // guard sticks
    p.setPen(QPen(QColor(0x3a, 0x22, 0x12), 9, Qt::SolidLine, Qt::RoundCap));
    for (double a : {a0, a0 + span}) {
        const double r = a * M_PI / 180;
        p.drawLine(pivot, pivot + QPointF(std::cos(r) * r_out, -std::sin(r) * r_out));
    }
    p.setBrush(QColor(0xc9, 0xa8, 0x6a));
    p.setPen(ink_pen(3));
    p.drawEllipse(pivot, 11, 11);
    // This hand goes on after the sticks and the pivot, so the fan looks held.
    paint_hand(p, pivot + QPointF(-4, 14), -12);
    paint_hand(p, QPointF(405, 935), 14);
}

void paint_pipa(QPainter& p) {
    p.save();
    p.translate(440, 930);
    // In the turned frame the neck points straight up, toward negative y. The turn of -34 degrees
    // leans it to the left: the tip at (10, -540) lands near (146, 477) on the canvas.
    p.rotate(-34);
    // neck and head
    QPainterPath neck;
    neck.addRoundedRect(QRectF(-22, -420, 44, 330), 10, 10);
    p.fillPath(neck, QColor(0x5a, 0x2c, 0x18));
    p.strokePath(neck, ink_pen(4));
    QPainterPath head;
    head.moveTo(-26, -420);
    head.cubicTo(-40, -470, -10, -520, 10, -540);
    head.lineTo(26, -420);
    head.closeSubpath();
    p.fillPath(head, QColor(0x4a, 0x22, 0x12));
    p.strokePath(head, ink_pen(4));
    p.setPen(ink_pen(2.5));
    p.setBrush(QColor(0xe8, 0xd4, 0xa2));
    for (int i = 0; i < 2; ++i) {
        p.drawRoundedRect(QRectF(-48, -470 + i * 34, 30, 12), 5, 5);
        p.drawRoundedRect(QRectF(18, -486 + i * 34, 30, 12), 5, 5);
    }
    // frets
    p.setPen(QPen(QColor(0xe8, 0xd4, 0xa2), 5, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 5; ++i) p.drawLine(QPointF(-16, -380 + i * 52), QPointF(16, -380 + i * 52));
    // pear-shaped body
    QPainterPath body;
    // The body starts at -150 and the neck ends at -90, so painting the body now hides the joint.
    body.moveTo(0, -150);
    body.cubicTo(70, -150, 120, -40, 120, 50);
    body.cubicTo(120, 140, 70, 190, 0, 190);
    body.cubicTo(-70, 190, -120, 140, -120, 50);
    body.cubicTo(-120, -40, -70, -150, 0, -150);
    QRadialGradient g(QPointF(-30, 20), 170);
    g.setColorAt(0, QColor(0xe2, 0xae, 0x72));
    g.setColorAt(0.7, QColor(0xb4, 0x72, 0x3c));
    g.setColorAt(1, QColor(0x6a, 0x36, 0x1a));
    p.fillPath(body, g);
    p.strokePath(body, ink_pen(5));
    // bridge, strings, a painted blossom
    p.setBrush(QColor(0x3a, 0x1a, 0x0e));
    p.setPen(ink_pen(2));
    p.drawRoundedRect(QRectF(-40, 110, 80, 18), 6, 6);
    p.setPen(QPen(QColor(0xf4, 0xef, 0xe6, 220), 1.6));
    // The strings spread from 8 px apart at the head to 12 px at the bridge, which spans y from
    // 110 to 128.
    for (int i = 0; i < 4; ++i) p.drawLine(QPointF(-12 + i * 8, -420), QPointF(-18 + i * 12, 118));
    p.setPen(Qt::NoPen);
    for (int k = 0; k < 5; ++k) {
        const double a = k * 72 * M_PI / 180;
        p.setBrush(QColor(0xf9, 0xa8, 0xc8, 230));
        p.drawEllipse(QPointF(-60 + std::cos(a) * 14, 10 + std::sin(a) * 14), 11, 11);
    }
    p.setBrush(QColor(0xfd, 0xe0, 0x47));
    p.drawEllipse(QPointF(-60, 10), 6, 6);
    p.restore();
    paint_hand(p, QPointF(560, 760), -40);
    paint_hand(p, QPointF(470, 960), 20);
}

void paint_teapot(QPainter& p) {
    const QPointF c(450, 905);
    const QColor clay(0x7e, 0x3a, 0x22), clay_dark(0x3e, 0x18, 0x0c);
    // handle and spout first
    QPainterPath handle;
    // Handle and spout reach inside the pot's outline, and the pot painted over them hides their
    // roots. The handle is stroked, not filled, so the robe shows through its middle.
    handle.addEllipse(QPointF(c.x() + 112, c.y() - 4), 46, 52);
    p.strokePath(handle, QPen(INK, 26));
    p.strokePath(handle, QPen(clay, 18));
    QPainterPath spout;
    spout.moveTo(c.x() - 80, c.y() + 10);
    spout.cubicTo(c.x() - 130, c.y() + 4, c.x() - 150, c.y() - 40, c.x() - 176, c.y() - 74);
    spout.lineTo(c.x() - 156, c.y() - 86);
    spout.cubicTo(c.x() - 130, c.y() - 60, c.x() - 110, c.y() - 40, c.x() - 80, c.y() - 36);
    spout.closeSubpath();
    p.fillPath(spout, clay);
    p.strokePath(spout, ink_pen(4));
    QPainterPath pot;
    pot.addEllipse(QRectF(c.x() - 104, c.y() - 74, 208, 150));
    QRadialGradient g(c + QPointF(-36, -30), 150);
    g.setColorAt(0, clay.lighter(150));
    g.setColorAt(0.6, clay);
    g.setColorAt(1, clay_dark);
    p.fillPath(pot, g);
    p.strokePath(pot, ink_pen(5));
    // lid and knob
    p.setBrush(clay.darker(110));
    p.setPen(ink_pen(4));
    p.drawEllipse(QRectF(c.x() - 60, c.y() - 92, 120, 34));
    p.setBrush(clay.lighter(120));
    p.drawEllipse(QPointF(c.x(), c.y() - 98), 16, 12);
    // a gold band with a character
    p.setPen(QPen(QColor(0xe8, 0xa3, 0x2c), 5));
    // Angles are in sixteenths of a degree: 200 to 340 is the lower part of the ellipse, the side
    // of the band that faces the viewer.
    p.drawArc(QRectF(c.x() - 96, c.y() - 40, 192, 90), 200 * 16, 140 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 70));
    p.drawEllipse(QRectF(c.x() - 70, c.y() - 56, 50, 26));
    // One hand lies on the outer side of the handle, the other holds the pot from below: the pot's
    // lowest point is c.y + 76, the hand's centre c.y + 80.
    paint_hand(p, QPointF(c.x() + 150, c.y() - 6), -70);
    paint_hand(p, QPointF(c.x() - 30, c.y() + 80), 8);
}

void paint_abacus(QPainter& p) {
    p.save();
    p.translate(450, 880);
    p.rotate(-7);
    const QRectF frame(-150, -84, 300, 168);
    const QColor wood(0x4a, 0x26, 0x14);
    QPainterPath outer;
    outer.addRoundedRect(frame, 8, 8);
    QPainterPath inner;
    inner.addRect(frame.adjusted(16, 16, -16, -16));
    p.fillPath(inner, QColor(0x1a, 0x10, 0x0c, 200));
    // Cutting the inner rectangle out leaves a 16 px border, so the dark ground filled just before
    // stays visible.
    p.fillPath(outer.subtracted(inner), wood);
    p.strokePath(outer, ink_pen(5));
    p.strokePath(inner, ink_pen(3));
    const double beam_y = -34;
    p.fillRect(QRectF(-134, beam_y - 6, 268, 12), wood.lighter(130));
    const int rods = 9;
    for (int i = 0; i < rods; ++i) {
        const double x = -120 + i * 30;
        p.setPen(QPen(QColor(0xc9, 0xa8, 0x6a), 2.5));
        p.drawLine(QPointF(x, -68), QPointF(x, 68));
        p.setPen(ink_pen(2));
        // Simple remainders vary the beads from rod to rod yet give the same picture on each run.
        // up holds for rods 0, 3 and 6, where the second upper bead sits at -52 instead of -44.
        const bool up = (i * 7 % 3) == 0;
        // two heaven beads above the beam, five earth beads below
        for (int b = 0; b < 2; ++b) {
            const double y = up && b == 1 ? beam_y - 18 : -60 + b * 16;
            p.setBrush(QColor(0xa8, 0x28, 0x24));
            p.drawEllipse(QPointF(x, y), 13, 7);
        }
        // raised cycles through 0, 1, 2, 3. On rod 2 it is 2: beads 0 and 1 go to -20 and -6, near
        // the beam, and beads 2 to 4 stay at 34, 46 and 58.
        const int raised = (i * 5) % 4;
        for (int b = 0; b < 5; ++b) {
            const double y = b < raised ? beam_y + 14 + b * 14 : 10 + b * 12;
            p.setBrush(QColor(0x8a, 0x4a, 0x24));
            p.drawEllipse(QPointF(x, y), 13, 6.5);
        }
    }
    p.restore();
    // The hands are placed on the canvas, at the sides of the tilted frame: the middle of its left
    // side, (-150, 0), lands near (301, 898). Moving or turning the frame means moving them too.
    paint_hand(p, QPointF(300, 900), 60);
    paint_hand(p, QPointF(598, 860), -60);
}

// ---------------------------------------------------------------- head

struct Head {
    // Centre and size of the head box. Features are mostly placed as shares of w and h from the
    // centre, so a wider w spreads them with the face.
    double cx = 450, cy = 330, w = 190, h = 220;
};

void paint_eyes(QPainter& p, const Head& hd, const QString& id, const Look& lk) {
    // With the default head the eyes are at (408.2, 343.2) and (491.8, 343.2). The glasses in
    // paint_front_hair repeat the 0.22 and 0.06, so the two places must change together.
    const double ey = hd.cy + 0.06 * hd.h;
    for (int side = -1; side <= 1; side += 2) {
        const QPointF c(hd.cx + side * 0.22 * hd.w, ey);
        if (id == QLatin1String("chenbo")) {
            // smiling, closed
            QPainterPath arc;
            arc.moveTo(c + QPointF(-20, 4));
            arc.quadTo(c + QPointF(0, -14), c + QPointF(20, 4));
            p.strokePath(arc, QPen(INK, 5, Qt::SolidLine, Qt::RoundCap));
            QPainterPath crow;
            crow.moveTo(c + QPointF(side * 26, 0));
            crow.lineTo(c + QPointF(side * 36, -6));
            crow.moveTo(c + QPointF(side * 26, 6));
            crow.lineTo(c + QPointF(side * 36, 10));
            p.strokePath(crow, QPen(SKIN_SHADE.darker(130), 2.5, Qt::SolidLine, Qt::RoundCap));
            // Skips the open eye; the brows below have a loop of their own and are still drawn.
            continue;
        }
        const bool big = id == QLatin1String("shenwan");
        const double ew = big ? 26 : 23, eh = big ? 17 : 12;
        QPainterPath white;
        white.moveTo(c + QPointF(-ew, 0));
        // A quadratic curve gets halfway to its control point, so with eh = 12 the eye opens 9 px
        // up and 6.6 px down.
        white.quadTo(c + QPointF(0, -eh * 1.5), c + QPointF(ew, 0));
        white.quadTo(c + QPointF(0, eh * 1.1), c + QPointF(-ew, 0));
        p.fillPath(white, QColor(0xfb, 0xf8, 0xf2));
        p.save();
        // The iris is taller than the opening, so without the clip it would spill over the lids.
        p.setClipPath(white);
        const QColor iris = big ? QColor(0x6a, 0x2a, 0x44) : (id == QLatin1String("luming") ? QColor(0x1e, 0x3a, 0x6e)
                                                                                              : QColor(0x2a, 0x22, 0x1c));
        QRadialGradient ig(c + QPointF(0, 2), eh * 1.2);
        ig.setColorAt(0, iris.lighter(160));
        ig.setColorAt(1, iris);
        p.setPen(Qt::NoPen);
        p.setBrush(ig);
        // side * -1.5 moves both irises toward the nose. The white glint adds +5 on both sides, so
        // the light seems to come from one direction.
        p.drawEllipse(c + QPointF(side * -1.5, 1), eh * 0.95, eh * 1.1);
        p.setBrush(INK);
        p.drawEllipse(c + QPointF(side * -1.5, 2), eh * 0.42, eh * 0.5);
        p.setBrush(Qt::white);
        p.drawEllipse(c + QPointF(side * -1.5 + 5, -4), 4, 4);
        p.restore();
        QPainterPath lid;
        lid.moveTo(c + QPointF(-ew - 3, 2));
        // The lid is stroked after the clip is gone and covers the hard upper edge of the white.
        lid.quadTo(c + QPointF(0, -eh * 1.6), c + QPointF(ew + 3, 1));
        p.strokePath(lid, QPen(INK, big ? 6 : 5, Qt::SolidLine, Qt::RoundCap));
        if (big) {
            QPainterPath lash;
            lash.moveTo(c + QPointF(side * (ew + 1), 0));
            lash.lineTo(c + QPointF(side * (ew + 10), -8));
            p.strokePath(lash, QPen(INK, 4, Qt::SolidLine, Qt::RoundCap));
        }
    }
    // brows
    for (int side = -1; side <= 1; side += 2) {
        const QPointF c(hd.cx + side * 0.22 * hd.w, hd.cy - 0.1 * hd.h);
        QPainterPath brow;
        brow.moveTo(c + QPointF(-side * 22, 6));
        brow.quadTo(c + QPointF(0, -8), c + QPointF(side * 24, 2));
        if (id == QLatin1String("chenbo")) {
            p.strokePath(brow, QPen(INK, 16, Qt::SolidLine, Qt::RoundCap));
            p.strokePath(brow, QPen(lk.hair_light, 11, Qt::SolidLine, Qt::RoundCap));
        } else {
            p.strokePath(brow, QPen(lk.hair, id == QLatin1String("shenwan") ? 4 : 6, Qt::SolidLine, Qt::RoundCap));
        }
    }
}

void paint_face_details(QPainter& p, const Head& hd, const QString& id) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf0, 0x80, 0x8a, id == QLatin1String("shenwan") ? 90 : 50));
    for (int side = -1; side <= 1; side += 2)
        p.drawEllipse(QPointF(hd.cx + side * 0.3 * hd.w, hd.cy + 0.22 * hd.h), 22, 12);
    QPainterPath nose;
    nose.moveTo(hd.cx + 2, hd.cy + 0.16 * hd.h);
    nose.quadTo(hd.cx + 8, hd.cy + 0.23 * hd.h, hd.cx - 2, hd.cy + 0.25 * hd.h);
    p.strokePath(nose, QPen(SKIN_SHADE.darker(120), 3, Qt::SolidLine, Qt::RoundCap));
    QPainterPath mouth;
    const double my = hd.cy + 0.34 * hd.h;
    mouth.moveTo(hd.cx - 16, my);
    mouth.quadTo(hd.cx, my + 10, hd.cx + 16, my - 1);
    const QColor lip = id == QLatin1String("shenwan") ? QColor(0xc8, 0x3a, 0x5a) : QColor(0x8a, 0x3a, 0x30);
    p.strokePath(mouth, QPen(lip, 4.5, Qt::SolidLine, Qt::RoundCap));
}

// Must run before the other layers, so that neck, robe and face cover the middle of the hair.
// chenbo and luming have no back hair and leave the canvas as it is.
void paint_back_hair(QPainter& p, const Head& hd, const QString& id, const Look& lk) {
    if (id == QLatin1String("shenwan")) {
        QPainterPath hair;
        hair.moveTo(hd.cx - 0.58 * hd.w, hd.cy - 0.2 * hd.h);
        // The lower ends are canvas positions, 860 to 1090, while the upper ones follow the head
        // box: moving the head stretches the hair instead of shifting it.
        hair.cubicTo(hd.cx - 0.8 * hd.w, hd.cy + 0.8 * hd.h, hd.cx - 1.15 * hd.w, 860, hd.cx - 1.0 * hd.w, 1060);
        hair.cubicTo(hd.cx - 0.6 * hd.w, 1090, hd.cx + 0.6 * hd.w, 1090, hd.cx + 1.0 * hd.w, 1060);
        hair.cubicTo(hd.cx + 1.15 * hd.w, 860, hd.cx + 0.8 * hd.w, hd.cy + 0.8 * hd.h, hd.cx + 0.58 * hd.w,
                     hd.cy - 0.2 * hd.h);
        hair.closeSubpath();
        fill_shaded(p, hair, lk.hair_light, lk.hair);
    } else if (id == QLatin1String("linqing")) {
        // a tail of hair down the back, below the top-knot
        QPainterPath hair;
        hair.moveTo(hd.cx - 0.5 * hd.w, hd.cy);
        hair.cubicTo(hd.cx - 0.62 * hd.w, hd.cy + 0.9 * hd.h, hd.cx - 0.5 * hd.w, 600, hd.cx - 0.4 * hd.w, 640);
        hair.lineTo(hd.cx + 0.4 * hd.w, 640);
        hair.cubicTo(hd.cx + 0.5 * hd.w, 600, hd.cx + 0.62 * hd.w, hd.cy + 0.9 * hd.h, hd.cx + 0.5 * hd.w, hd.cy);
        hair.closeSubpath();
        fill_shaded(p, hair, lk.hair_light, lk.hair);
    }
}

QPainterPath hair_cap(const Head& hd, double lift) {
    QPainterPath cap;
    // Leaves the path open at the right temple; the caller adds the fringe from there back to the
    // left temple, where the path began. lift moves just the control points: the top is 0.57 h
    // above the centre without it and 0.585 h with 0.02, against 0.55 h for the face outline.
    cap.moveTo(hd.cx - 0.56 * hd.w, hd.cy + 0.06 * hd.h);
    cap.cubicTo(hd.cx - 0.66 * hd.w, hd.cy - (0.78 + lift) * hd.h, hd.cx + 0.66 * hd.w, hd.cy - (0.78 + lift) * hd.h,
                hd.cx + 0.56 * hd.w, hd.cy + 0.06 * hd.h);
    return cap;
}

void paint_flower(QPainter& p, const QPointF& c, double r, const QColor& petal) {
    p.setPen(ink_pen(2.5));
    for (int k = 0; k < 5; ++k) {
        // The -90 makes the first petal point up. Petals reach 0.7 r + 0.55 r = 1.25 r from the
        // centre, 35 px for r = 28.
        const double a = (k * 72 - 90) * M_PI / 180;
        p.setBrush(petal);
        p.drawEllipse(c + QPointF(std::cos(a), std::sin(a)) * r * 0.7, r * 0.55, r * 0.55);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xfd, 0xe0, 0x47));
    p.drawEllipse(c, r * 0.28, r * 0.28);
}

void paint_front_hair(QPainter& p, const Head& hd, const QString& id, const Look& lk) {
    const double cx = hd.cx, cy = hd.cy, w = hd.w, h = hd.h;
    // This branch draws all of chenbo's front hair and returns, so the shared cap, its shading and
    // the later ornaments do not apply.
    if (id == QLatin1String("chenbo")) {
        // grey hair above the ears only, a skull-cap over the bald crown
        for (int side = -1; side <= 1; side += 2) {
            QPainterPath tuft;
            tuft.moveTo(cx + side * 0.42 * w, cy - 0.34 * h);
            tuft.cubicTo(cx + side * 0.62 * w, cy - 0.3 * h, cx + side * 0.62 * w, cy + 0.1 * h,
                         cx + side * 0.5 * w, cy + 0.16 * h);
            tuft.lineTo(cx + side * 0.46 * w, cy - 0.1 * h);
            tuft.closeSubpath();
            p.fillPath(tuft, lk.hair);
            p.strokePath(tuft, ink_pen(3.5));
        }
        QPainterPath cap;
        cap.moveTo(cx - 0.5 * w, cy - 0.3 * h);
        cap.cubicTo(cx - 0.5 * w, cy - 0.78 * h, cx + 0.5 * w, cy - 0.78 * h, cx + 0.5 * w, cy - 0.3 * h);
        cap.quadTo(cx, cy - 0.4 * h, cx - 0.5 * w, cy - 0.3 * h);
        fill_shaded(p, cap, QColor(0x2a, 0x24, 0x2c), QColor(0x0c, 0x0a, 0x10));
        p.setPen(QPen(QColor(0x5a, 0x4a, 0x40), 2));
        for (int i = -2; i <= 2; ++i)
            p.drawLine(QPointF(cx + i * 0.12 * w, cy - 0.36 * h), QPointF(cx + i * 0.05 * w, cy - 0.62 * h));
        p.setPen(ink_pen(3));
        p.setBrush(QColor(0xc8, 0x2a, 0x26));
        p.drawEllipse(QPointF(cx, cy - 0.64 * h), 13, 11);
        // moustache and a long white beard over the neck
        QPainterPath beard;
        beard.moveTo(cx - 0.36 * w, cy + 0.2 * h);
        // The tip hangs to cy + 1.42 h, about y = 642, over the collar, which works because the
        // robe is already painted. The upper edge dips to about 0.425 h, below the mouth at 0.34
        // h.
        beard.cubicTo(cx - 0.4 * w, cy + 0.7 * h, cx - 0.16 * w, cy + 1.2 * h, cx + 0.02 * w, cy + 1.42 * h);
        beard.cubicTo(cx + 0.12 * w, cy + 1.1 * h, cx + 0.4 * w, cy + 0.7 * h, cx + 0.36 * w, cy + 0.2 * h);
        beard.cubicTo(cx + 0.2 * w, cy + 0.5 * h, cx - 0.2 * w, cy + 0.5 * h, cx - 0.36 * w, cy + 0.2 * h);
        fill_shaded(p, beard, lk.hair_light, lk.hair, 4);
        p.setPen(QPen(QColor(0xa8, 0xa4, 0x9c), 2));
        for (int i = -2; i <= 2; ++i) {
            QPainterPath strand;
            strand.moveTo(cx + i * 0.08 * w, cy + 0.5 * h);
            strand.quadTo(cx + i * 0.06 * w, cy + 0.9 * h, cx + i * 0.02 * w, cy + 1.2 * h);
            p.drawPath(strand);
        }
        QPainterPath mous;
        mous.moveTo(cx, cy + 0.3 * h);
        mous.cubicTo(cx - 0.2 * w, cy + 0.22 * h, cx - 0.3 * w, cy + 0.34 * h, cx - 0.36 * w, cy + 0.46 * h);
        mous.moveTo(cx, cy + 0.3 * h);
        mous.cubicTo(cx + 0.2 * w, cy + 0.22 * h, cx + 0.3 * w, cy + 0.34 * h, cx + 0.36 * w, cy + 0.46 * h);
        p.strokePath(mous, QPen(INK, 20, Qt::SolidLine, Qt::RoundCap));
        p.strokePath(mous, QPen(lk.hair_light, 14, Qt::SolidLine, Qt::RoundCap));
        return;
    }
    QPainterPath hair = hair_cap(hd, id == QLatin1String("shenwan") ? 0.02 : 0.0);
    if (id == QLatin1String("shenwan")) {
        // straight-cut fringe
        hair.cubicTo(cx + 0.5 * w, cy - 0.2 * h, cx + 0.44 * w, cy - 0.18 * h, cx + 0.36 * w, cy - 0.16 * h);
        // Six scallops of 0.12 w go from 0.36 w to -0.36 w, where the closing curve takes over.
        // That curve is shaped for this starting point, so another count or step needs it redrawn.
        for (int i = 0; i < 6; ++i) {
            const double x0 = cx + 0.36 * w - i * 0.12 * w;
            hair.quadTo(x0 - 0.06 * w, cy - 0.2 * h, x0 - 0.12 * w, cy - 0.15 * h);
        }
        hair.cubicTo(cx - 0.46 * w, cy - 0.16 * h, cx - 0.52 * w, cy - 0.1 * h, cx - 0.56 * w, cy + 0.06 * h);
    } else if (id == QLatin1String("luming")) {
        // short, parted on the right, the fringe swept left
        hair.cubicTo(cx + 0.5 * w, cy - 0.3 * h, cx + 0.32 * w, cy - 0.46 * h, cx + 0.18 * w, cy - 0.44 * h);
        hair.cubicTo(cx + 0.02 * w, cy - 0.3 * h, cx - 0.3 * w, cy - 0.28 * h, cx - 0.42 * w, cy - 0.16 * h);
        hair.cubicTo(cx - 0.5 * w, cy - 0.08 * h, cx - 0.52 * w, cy - 0.02 * h, cx - 0.56 * w, cy + 0.06 * h);
    } else {
        // swept fringe of a scholar
        hair.cubicTo(cx + 0.46 * w, cy - 0.22 * h, cx + 0.24 * w, cy - 0.34 * h, cx - 0.04 * w, cy - 0.28 * h);
        hair.cubicTo(cx - 0.22 * w, cy - 0.2 * h, cx - 0.42 * w, cy - 0.14 * h, cx - 0.56 * w, cy + 0.06 * h);
    }
    hair.closeSubpath();
    fill_shaded(p, hair, lk.hair_light, lk.hair);
    // a sheen band
    p.save();
    p.setClipPath(hair);
    p.setPen(QPen(QColor(255, 255, 255, 40), 12, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(cx - 0.42 * w, cy - 0.7 * h, 0.84 * w, 0.7 * h), 40 * 16, 100 * 16);
    p.restore();

    if (id == QLatin1String("linqing")) {
        QPainterPath bun;
        // The knot spans y = 144.8 to 224.8 and overlaps the top of the hair near 205, so it is
        // painted after the cap.
        bun.addEllipse(QPointF(cx, cy - 0.66 * h), 48, 40);
        fill_shaded(p, bun, lk.hair_light, lk.hair, 4);
        // jade pin through the knot and a ribbon
        p.setPen(QPen(INK, 13, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(cx - 78, cy - 0.62 * h), QPointF(cx + 82, cy - 0.74 * h));
        p.setPen(QPen(lk.collar, 8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(cx - 78, cy - 0.62 * h), QPointF(cx + 82, cy - 0.74 * h));
        p.setPen(ink_pen(3));
        p.setBrush(lk.accent);
        p.drawEllipse(QPointF(cx + 86, cy - 0.745 * h), 11, 11);
        for (int side = -1; side <= 1; side += 2) {
            QPainterPath lock;
            lock.moveTo(cx + side * 0.5 * w, cy - 0.1 * h);
            lock.cubicTo(cx + side * 0.58 * w, cy + 0.2 * h, cx + side * 0.5 * w, cy + 0.4 * h, cx + side * 0.56 * w,
                         cy + 0.6 * h);
            p.strokePath(lock, QPen(INK, 18, Qt::SolidLine, Qt::RoundCap));
            p.strokePath(lock, QPen(lk.hair_light, 10, Qt::SolidLine, Qt::RoundCap));
        }
    } else if (id == QLatin1String("shenwan")) {
        for (int side = -1; side <= 1; side += 2) {
            QPainterPath bun;
            bun.addEllipse(QPointF(cx + side * 0.44 * w, cy - 0.6 * h), 40, 36);
            fill_shaded(p, bun, lk.hair_light, lk.hair, 4);
            QPainterPath lock;
            lock.moveTo(cx + side * 0.5 * w, cy - 0.1 * h);
            lock.cubicTo(cx + side * 0.6 * w, cy + 0.5 * h, cx + side * 0.5 * w, cy + 0.9 * h, cx + side * 0.62 * w,
                         cy + 1.3 * h);
            p.strokePath(lock, QPen(INK, 28, Qt::SolidLine, Qt::RoundCap));
            p.strokePath(lock, QPen(lk.hair_light, 20, Qt::SolidLine, Qt::RoundCap));
        }
        paint_flower(p, QPointF(cx - 0.58 * w, cy - 0.48 * h), 28, QColor(0xf9, 0xa8, 0xc8));
        paint_flower(p, QPointF(cx - 0.38 * w, cy - 0.74 * h), 20, QColor(0xfb, 0xcf, 0xe0));
        paint_flower(p, QPointF(cx + 0.56 * w, cy - 0.5 * h), 24, QColor(0xf9, 0xa8, 0xc8));
        // a hanging tassel pin
        p.setPen(QPen(QColor(0xe8, 0xd4, 0xa2), 3));
        p.drawLine(QPointF(cx + 0.6 * w, cy - 0.46 * h), QPointF(cx + 0.66 * w, cy - 0.1 * h));
        p.setPen(ink_pen(2));
        p.setBrush(QColor(0xb8, 0x2e, 0x63));
        p.drawEllipse(QPointF(cx + 0.66 * w, cy - 0.08 * h), 8, 10);
    } else if (id == QLatin1String("luming")) {
        // round wire glasses
        const double ey = cy + 0.06 * h;
        p.setBrush(QColor(200, 230, 255, 40));
        p.setPen(QPen(QColor(0x1a, 0x12, 0x1c), 7));
        for (int side = -1; side <= 1; side += 2) p.drawEllipse(QPointF(cx + side * 0.22 * w, ey), 34, 32);
        // The first pass lays the lens tint and a 7 px dark rim, the second a 4 px gold rim, which
        // leaves 1.5 px of dark on either side. With the brush left on, the tint would go on
        // twice.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0xe8, 0xc4, 0x6a), 4));
        for (int side = -1; side <= 1; side += 2) p.drawEllipse(QPointF(cx + side * 0.22 * w, ey), 34, 32);
        // The bridge joins the lenses' inner edges, 442.2 to 457.8 at w = 190; 34 is the lens
        // radius used above.
        p.drawLine(QPointF(cx - 0.22 * w + 34, ey - 4), QPointF(cx + 0.22 * w - 34, ey - 4));
        p.setPen(QPen(QColor(255, 255, 255, 150), 3, Qt::SolidLine, Qt::RoundCap));
        for (int side = -1; side <= 1; side += 2)
            p.drawArc(QRectF(cx + side * 0.22 * w - 24, ey - 24, 48, 48), 100 * 16, 50 * 16);
    }
}

}  // namespace

QImage paint_figure(const QString& id_in) {
    static const QStringList known = {QStringLiteral("linqing"), QStringLiteral("shenwan"), QStringLiteral("chenbo"),
                                      QStringLiteral("luming")};
    // Unknown ids become linqing before anything is drawn. look_of would fall back to linqing by
    // itself, but the object choice below ends in a plain else that paints the abacus, so an
    // unsettled id would give a mixed figure.
    const QString id = known.contains(id_in) ? id_in : QStringLiteral("linqing");
    const Look lk = look_of(id);
    QImage img(CUTOUT_W, CUTOUT_H, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    Head hd;
    if (id == QLatin1String("chenbo")) hd.w = 200;

    paint_back_hair(p, hd, id, lk);
    // neck
    QPainterPath neck;
    // The neck runs from y = 410 to 540: the face covers its top down to the chin at 444.4, and
    // the robe, starting at 486, covers its foot.
    neck.addRect(QRectF(hd.cx - 36, hd.cy + 80, 72, 130));
    p.fillPath(neck, SKIN_SHADE);
    p.strokePath(neck, ink_pen(4));
    paint_body(p, lk, id);
    paint_sleeves(p, lk);
    // The object follows the sleeves so that it and its hands lie over the cuffs.
    if (id == QLatin1String("linqing")) paint_fan(p);
    else if (id == QLatin1String("shenwan")) paint_pipa(p);
    else if (id == QLatin1String("chenbo")) paint_teapot(p);
    else paint_abacus(p);

    // ears, face
    for (int side = -1; side <= 1; side += 2) {
        QPainterPath ear;
        // The ears are centred on the face's edge, and the face painted next hides their inner
        // halves.
        ear.addEllipse(QPointF(hd.cx + side * 0.5 * hd.w, hd.cy + 0.06 * hd.h), 16, 28);
        p.fillPath(ear, SKIN_SHADE);
        p.strokePath(ear, ink_pen(4));
    }
    const QPainterPath face = face_path(hd.cx, hd.cy, hd.w, hd.h);
    QRadialGradient fg(QPointF(hd.cx - 20, hd.cy - 10), hd.h * 0.7);
    fg.setColorAt(0, SKIN.lighter(104));
    fg.setColorAt(0.75, SKIN);
    fg.setColorAt(1, SKIN_SHADE);
    p.fillPath(face, fg);
    p.strokePath(face, ink_pen(5));
    paint_face_details(p, hd, id);
    paint_eyes(p, hd, id, lk);
    // Comes last because fringe, beard and glasses lie over the face and eyes.
    paint_front_hair(p, hd, id, lk);
    p.end();
    return img;
}

QImage paint_portrait(const QImage& figure, const QString& char_id, int size) {
    // char_id picks just the background glow here, so it must be the id the figure was painted
    // for. An unknown one falls back to linqing, as in paint_figure.
    const Look lk = look_of(char_id);
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QRadialGradient g(QPointF(size * 0.5, size * 0.4), size * 0.75);
    g.setColorAt(0, lk.accent.darker(160));
    g.setColorAt(1, QColor(0x0a, 0x0d, 0x13));
    p.fillRect(img.rect(), g);
    // head and shoulders: the figure's top 640 px, centred
    const QRectF src(450 - 300, 80, 600, 600);
    p.drawImage(QRectF(0, 0, size, size), figure, src);
    p.end();
    return img;
}

}  // namespace lobbyart

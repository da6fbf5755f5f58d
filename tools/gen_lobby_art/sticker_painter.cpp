#include "sticker_painter.h"
#include "gradients.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>

#include <cmath>

namespace lobbyart {
namespace {

// Everything is drawn on a 128-unit square and scaled to the asked size.
constexpr double BOX = 128, CX = 64, CY = 64, RIM_R = 60, FACE_R = 56;

const QColor INK(0x1a, 0x12, 0x1c);
const QColor IVORY(0xf7, 0xef, 0xdc);
const QColor GOLD(0xd4, 0xad, 0x58), GOLD_LIGHT(0xf7, 0xe4, 0xa8), GOLD_DARK(0x86, 0x60, 0x22);
const QColor CINNABAR(0xb8, 0x2c, 0x24);
const QColor TEAR(0x9c, 0xd6, 0xf2);

QPen pen(const QColor& c, double w) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

QLinearGradient vertical(double top, double bottom, const QColor& a, const QColor& b) {
    QLinearGradient g(0, top, 0, bottom);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    return g;
}

QLinearGradient gold_gradient(double top, double bottom) {
    return vertical_ramp(top, bottom, GOLD_LIGHT, GOLD, GOLD_DARK);
}

// The lacquer of each mood, so the eight read apart at a glance.
QColor lacquer_of(const QString& id) {
    if (id == QLatin1String("hurry")) return QColor(0xb8, 0x62, 0x1b);     // amber
    if (id == QLatin1String("smug")) return QColor(0xa8, 0x26, 0x22);      // cinnabar
    if (id == QLatin1String("shock")) return QColor(0x2d, 0x4f, 0x80);     // azure
    if (id == QLatin1String("beg")) return QColor(0xc0, 0x5c, 0x86);       // peach blossom
    if (id == QLatin1String("popcorn")) return QColor(0x1f, 0x7a, 0x62);   // jade
    if (id == QLatin1String("goodluck")) return QColor(0x5b, 0x2d, 0x72);  // imperial purple
    if (id == QLatin1String("gg")) return QColor(0xec, 0xe0, 0xc2);        // ivory
    if (id == QLatin1String("fire")) return QColor(0x24, 0x1c, 0x26);      // black lacquer
    return QColor(0x6e, 0x4a, 0x30);
}

void medallion(QPainter& p, const QColor& lacquer) {
    // a soft shadow below, inside the square
    QRadialGradient sh(QPointF(CX, CY + 3), RIM_R + 3);
    sh.setColorAt(0.9, QColor(0, 0, 0, 90));
    sh.setColorAt(1.0, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sh);
    p.drawEllipse(QPointF(CX, CY + 3), RIM_R + 3, RIM_R + 3);
    // the thin gold rim
    p.setBrush(gold_gradient(CY - RIM_R, CY + RIM_R));
    p.setPen(pen(GOLD_DARK, 1.5));
    p.drawEllipse(QPointF(CX, CY), RIM_R, RIM_R);
    // the lacquer face, lit from the upper left
    QRadialGradient g(QPointF(CX - 16, CY - 20), FACE_R * 1.45);
    g.setColorAt(0, lacquer.lighter(135));
    g.setColorAt(0.55, lacquer);
    g.setColorAt(1, lacquer.darker(175));
    p.setBrush(g);
    p.setPen(pen(GOLD_DARK, 1.6));
    p.drawEllipse(QPointF(CX, CY), FACE_R, FACE_R);
    // a fine inner gold line
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(QColor(GOLD_LIGHT.red(), GOLD_LIGHT.green(), GOLD_LIGHT.blue(), 110), 1.2));
    p.drawEllipse(QPointF(CX, CY), FACE_R - 4.5, FACE_R - 4.5);
}

void gloss(QPainter& p) {
    QPainterPath g;
    g.addEllipse(QRectF(CX - 38, CY - 52, 76, 40));
    QPainterPath face;
    face.addEllipse(QPointF(CX, CY), FACE_R - 2, FACE_R - 2);
    p.fillPath(g.intersected(face), vertical(CY - 52, CY - 14, QColor(255, 255, 255, 70), QColor(255, 255, 255, 0)));
}

// A drop of water hanging from its tip: 14 px tall, half_w wide each side.
void water_drop(QPainter& p, const QPointF& tip, double half_w) {
    const double x = tip.x(), y = tip.y();
    QPainterPath drop;
    drop.moveTo(x, y);
    drop.cubicTo(x - half_w, y + 8, x - half_w, y + 14, x, y + 14);
    drop.cubicTo(x + half_w, y + 14, x + half_w, y + 8, x, y);
    p.setPen(pen(QColor(0x3c, 0x7c, 0xb4), 1.5));
    p.setBrush(TEAR);
    p.drawPath(drop);
}

// A round gold face with an ink outline: the three faces share it.
void face_disc(QPainter& p, const QPointF& c, double r) {
    QRadialGradient g(c - QPointF(r * 0.3, r * 0.35), r * 1.3);
    g.setColorAt(0, QColor(0xfd, 0xee, 0xc4));
    g.setColorAt(0.6, QColor(0xf0, 0xcc, 0x78));
    g.setColorAt(1, QColor(0xc8, 0x92, 0x3e));
    p.setBrush(g);
    p.setPen(pen(INK, 3.5));
    p.drawEllipse(c, r, r);
}

// A soft glow: the colour at the centre fading to nothing at radius r, over
// an ellipse of half-sizes rx and ry.
void soft_glow(QPainter& p, const QPointF& c, double r, const QColor& colour, double rx, double ry) {
    QRadialGradient g(c, r);
    g.setColorAt(0, colour);
    QColor clear = colour;
    clear.setAlpha(0);
    g.setColorAt(1, clear);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(c, rx, ry);
}
void soft_glow(QPainter& p, const QPointF& c, double r, const QColor& colour) { soft_glow(p, c, r, colour, r, r); }

void blush(QPainter& p, const QPointF& c) { soft_glow(p, c, 8, QColor(0xf0, 0x6a, 0x6a, 150), 8, 5.5); }

// A four-pointed sparkle with curved sides.
QPainterPath sparkle(const QPointF& c, double r) {
    const double k = r * 0.16;
    QPainterPath s;
    s.moveTo(c + QPointF(0, -r));
    s.quadTo(c + QPointF(k, -k), c + QPointF(r, 0));
    s.quadTo(c + QPointF(k, k), c + QPointF(0, r));
    s.quadTo(c + QPointF(-k, k), c + QPointF(-r, 0));
    s.quadTo(c + QPointF(-k, -k), c + QPointF(0, -r));
    s.closeSubpath();
    return s;
}

// ------------------------------------------------------------- pictograms

void draw_hurry(QPainter& p) {
    const QPointF c(70, 70);
    const double r = 31;
    // speed lines trailing to the left
    p.setPen(pen(IVORY, 5));
    p.drawLine(QPointF(18, 60), QPointF(32, 60));
    p.drawLine(QPointF(14, 74), QPointF(30, 74));
    p.drawLine(QPointF(20, 88), QPointF(34, 88));
    // crown and side button
    p.setPen(pen(GOLD_DARK, 1.5));
    p.setBrush(gold_gradient(24, 38));
    p.drawRoundedRect(QRectF(c.x() - 6, c.y() - r - 11, 12, 9), 2, 2);
    p.drawRoundedRect(QRectF(c.x() - 9, c.y() - r - 16, 18, 6), 2.5, 2.5);
    p.save();
    p.translate(c);
    p.rotate(45);
    p.drawRoundedRect(QRectF(-4, -r - 8, 8, 9), 2, 2);
    p.restore();
    // the case and the ivory dial
    p.setBrush(gold_gradient(c.y() - r, c.y() + r));
    p.setPen(pen(INK, 3));
    p.drawEllipse(c, r, r);
    p.setBrush(vertical(c.y() - r, c.y() + r, QColor(0xff, 0xfa, 0xee), QColor(0xe8, 0xdc, 0xc0)));
    p.setPen(pen(GOLD_DARK, 1.5));
    p.drawEllipse(c, r - 5.5, r - 5.5);
    // the time run out: a cinnabar wedge from twelve
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(CINNABAR.red(), CINNABAR.green(), CINNABAR.blue(), 200));
    p.drawPie(QRectF(c.x() - r + 8, c.y() - r + 8, 2 * (r - 8), 2 * (r - 8)), 90 * 16, -130 * 16);
    // ticks
    p.setPen(pen(INK, 2.4));
    for (int i = 0; i < 12; ++i) {
        const double a = i * M_PI / 6;
        const double r0 = i % 3 == 0 ? r - 13 : r - 10;
        p.drawLine(c + QPointF(std::sin(a), -std::cos(a)) * r0, c + QPointF(std::sin(a), -std::cos(a)) * (r - 7.5));
    }
    // the hand at the wedge's edge
    const double a = 130 * M_PI / 180;
    p.setPen(pen(INK, 4.5));
    p.drawLine(c, c + QPointF(std::sin(a), -std::cos(a)) * (r - 10));
    p.setPen(Qt::NoPen);
    p.setBrush(INK);
    p.drawEllipse(c, 4, 4);
}

void draw_smug(QPainter& p) {
    const QPointF c(64, 66);
    face_disc(p, c, 38);
    // one brow level, one raised
    p.setPen(pen(INK, 4));
    p.drawLine(QPointF(40, 52), QPointF(56, 53));
    QPainterPath brow;
    brow.moveTo(70, 50);
    brow.quadTo(80, 40, 90, 47);
    p.drawPath(brow);
    // heavy lids over pupils glancing aside
    for (double x : {48.0, 79.0}) {
        p.setPen(Qt::NoPen);
        p.setBrush(INK);
        QPainterPath pupil;
        pupil.moveTo(x - 1, 62);
        pupil.arcTo(QRectF(x - 1, 56.5, 11, 11), 180, 180);
        pupil.closeSubpath();
        p.drawPath(pupil);
        p.setPen(pen(INK, 4.5));
        p.drawLine(QPointF(x - 9, 62), QPointF(x + 10, 62));
    }
    blush(p, QPointF(44, 76));
    blush(p, QPointF(86, 76));
    // the smirk, up at one corner
    QPainterPath mouth;
    mouth.moveTo(50, 84);
    mouth.cubicTo(60, 89, 72, 88, 82, 77);
    p.setPen(pen(INK, 4.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(mouth);
    p.setPen(pen(INK, 3));
    p.drawLine(QPointF(80, 74), QPointF(85, 80));
}

void draw_shock(QPainter& p) {
    const QPointF c(64, 68);
    const double r = 38;
    face_disc(p, c, r);
    // the colour drains from the top of the face
    QPainterPath disc;
    disc.addEllipse(c, r - 1.8, r - 1.8);
    p.fillPath(disc, vertical(c.y() - r, c.y() + 2, QColor(0x5a, 0x7c, 0xc8, 210), QColor(0x5a, 0x7c, 0xc8, 0)));
    p.setPen(pen(INK, 3.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r, r);
    // brows thrown up
    p.setPen(pen(INK, 3.5));
    p.drawLine(QPointF(41, 48), QPointF(53, 44));
    p.drawLine(QPointF(75, 44), QPointF(87, 48));
    // wide eyes, pin pupils
    for (double x : {50.0, 78.0}) {
        p.setPen(pen(INK, 3));
        p.setBrush(QColor(0xff, 0xfc, 0xf4));
        p.drawEllipse(QPointF(x, 60), 8.5, 10.5);
        p.setPen(Qt::NoPen);
        p.setBrush(INK);
        p.drawEllipse(QPointF(x, 61), 3, 3);
    }
    // the mouth in a long O
    p.setPen(pen(INK, 3));
    p.setBrush(QColor(0x4a, 0x14, 0x18));
    p.drawEllipse(QPointF(64, 88), 8, 11);
    // a cold sweat drop at the temple
    water_drop(p, QPointF(93, 46), 5);
    // the crack through the face and the lacquer above it
    QPainterPath crack;
    crack.moveTo(74, 12);
    crack.lineTo(69, 24);
    crack.lineTo(75, 31);
    crack.lineTo(66, 41);
    crack.lineTo(70, 47);
    crack.lineTo(64, 54);
    QPainterPath branch;
    branch.moveTo(69, 34);
    branch.lineTo(60, 34);
    branch.lineTo(56, 40);
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(QColor(0xff, 0xff, 0xff, 170), 5.5));
    p.drawPath(crack);
    p.setPen(pen(INK, 3));
    p.drawPath(crack);
    p.setPen(pen(INK, 2));
    p.drawPath(branch);
}

void draw_beg(QPainter& p) {
    const QPointF c(64, 66);
    face_disc(p, c, 38);
    // brows raised in the middle
    p.setPen(pen(INK, 3.5));
    p.drawLine(QPointF(38, 50), QPointF(54, 43));
    p.drawLine(QPointF(74, 43), QPointF(90, 50));
    // big wet eyes
    for (double x : {49.0, 79.0}) {
        const QPointF e(x, 64);
        p.setPen(Qt::NoPen);
        p.setBrush(INK);
        p.drawEllipse(e, 11, 12);
        p.setBrush(QColor(0x3a, 0x2a, 0x48));
        p.drawEllipse(e + QPointF(0, 3), 7, 7);
        p.setBrush(QColor(0xff, 0xff, 0xff));
        p.drawEllipse(e + QPointF(-3.5, -4.5), 4.2, 4.2);
        p.drawEllipse(e + QPointF(4, 4), 2, 2);
        // the water welling at the lower lid
        QPainterPath well;
        well.moveTo(e + QPointF(-10, 5));
        well.quadTo(e + QPointF(0, 15), e + QPointF(10, 5));
        p.setPen(pen(TEAR, 3));
        p.setBrush(Qt::NoBrush);
        p.drawPath(well);
    }
    // a tear on its way down
    water_drop(p, QPointF(40, 76), 4);
    blush(p, QPointF(86, 80));
    // a small wobbling pout
    QPainterPath mouth;
    mouth.moveTo(55, 90);
    mouth.quadTo(59.5, 85, 64, 88);
    mouth.quadTo(68.5, 85, 73, 90);
    p.setPen(pen(INK, 3.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(mouth);
}

void draw_popcorn(QPainter& p) {
    // steam rising from the bowl
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(QColor(IVORY.red(), IVORY.green(), IVORY.blue(), 235), 4.5));
    for (int i = 0; i < 3; ++i) {
        const double x = 50 + i * 14, top = i == 1 ? 18 : 25;
        QPainterPath s;
        s.moveTo(x, 52);
        s.cubicTo(x - 8, 45, x + 8, 38, x, 31);
        s.quadTo(x - 4, 27, x + 1, top);
        p.drawPath(s);
    }
    // the saucer
    p.setPen(pen(INK, 2.5));
    p.setBrush(vertical(88, 102, QColor(0xf4, 0xea, 0xd2), QColor(0xc8, 0xb8, 0x96)));
    p.drawEllipse(QRectF(26, 87, 76, 16));
    p.setPen(pen(GOLD, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(31, 89.5, 66, 11));
    // the bowl: a flared cup on a short foot
    QPainterPath bowl;
    bowl.moveTo(33, 61);
    bowl.cubicTo(34, 80, 46, 92, 64, 92);
    bowl.cubicTo(82, 92, 94, 80, 95, 61);
    bowl.closeSubpath();
    QLinearGradient body(33, 0, 95, 0);
    body.setColorAt(0, QColor(0xd8, 0xcc, 0xb0));
    body.setColorAt(0.3, QColor(0xfd, 0xf8, 0xec));
    body.setColorAt(1, QColor(0xc4, 0xb6, 0x98));
    p.setPen(pen(INK, 3));
    p.setBrush(body);
    p.drawPath(bowl);
    // a gold band under the lip and a cinnabar mark on the side
    QPainterPath band;
    band.moveTo(35.5, 69);
    band.cubicTo(48, 74, 80, 74, 92.5, 69);
    p.setPen(pen(GOLD, 3));
    p.drawPath(band);
    p.setPen(Qt::NoPen);
    p.setBrush(CINNABAR);
    p.drawEllipse(QPointF(64, 81), 4.5, 4.5);
    // the lip and the tea in it
    p.setPen(pen(INK, 3));
    p.setBrush(QColor(0xfd, 0xf8, 0xec));
    p.drawEllipse(QRectF(32, 55, 64, 12));
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(58, 65, QColor(0x9a, 0x7a, 0x2c), QColor(0xc8, 0xa4, 0x48)));
    p.drawEllipse(QRectF(37, 57.5, 54, 7.5));
}

void draw_goodluck(QPainter& p) {
    // a warm glow behind the big sparkle
    soft_glow(p, QPointF(58, 68), 40, QColor(0xff, 0xd8, 0x80, 150));
    struct S {
        QPointF c;
        double r;
    };
    for (const S& s : {S{{58, 68}, 36}, S{{91, 38}, 15}, S{{90, 90}, 10}, S{{34, 33}, 8}}) {
        const QPainterPath path = sparkle(s.c, s.r);
        p.setPen(pen(GOLD_DARK, s.r > 20 ? 2 : 1.3));
        p.setBrush(gold_gradient(s.c.y() - s.r, s.c.y() + s.r));
        p.drawPath(path);
        // the bright heart
        soft_glow(p, s.c, s.r * 0.45, QColor(0xff, 0xfc, 0xee));
    }
    p.setBrush(GOLD_LIGHT);
    for (const QPointF& d : {QPointF(100, 62), QPointF(24, 84), QPointF(70, 24)}) p.drawEllipse(d, 2.4, 2.4);
}

void draw_gg(QPainter& p) {
    // a figure in a cinnabar robe bowing low to the left: the back level,
    // the head below the shoulders, the joined fists held down before it
    const QColor robe(0xa8, 0x26, 0x22), robe_dark(0x6e, 0x14, 0x14), skin(0xf6, 0xdc, 0xbc);
    // the robe's skirt, flaring to the hem, and the level back over it
    QPainterPath body;
    body.moveTo(50, 50);
    body.cubicTo(64, 46, 86, 44, 94, 48);
    body.cubicTo(100, 52, 100, 60, 100, 66);
    body.cubicTo(101, 82, 104, 96, 108, 106);
    body.lineTo(70, 106);
    body.cubicTo(73, 94, 75, 80, 76, 68);
    body.lineTo(52, 67);
    body.cubicTo(44, 66, 44, 52, 50, 50);
    body.closeSubpath();
    p.setPen(pen(INK, 3));
    p.setBrush(vertical(46, 106, robe.lighter(115), robe_dark));
    p.drawPath(body);
    // a fold down the skirt and the gold sash at the waist
    p.setPen(pen(robe_dark, 2.5));
    p.drawLine(QPointF(88, 70), QPointF(90, 102));
    p.setPen(pen(GOLD, 4.5));
    p.drawLine(QPointF(80, 48), QPointF(80, 68));
    // the sleeve hanging forward to the joined fists
    QPainterPath sleeve;
    sleeve.moveTo(50, 54);
    sleeve.cubicTo(62, 58, 60, 76, 52, 86);
    sleeve.lineTo(38, 82);
    sleeve.cubicTo(42, 72, 42, 60, 50, 54);
    sleeve.closeSubpath();
    p.setPen(pen(INK, 3));
    p.setBrush(robe_dark);
    p.drawPath(sleeve);
    p.setPen(pen(GOLD, 3));
    p.drawLine(QPointF(39.5, 82.5), QPointF(51.5, 86));
    p.setPen(pen(INK, 2.5));
    p.setBrush(skin);
    p.drawEllipse(QPointF(44, 91), 7, 6);
    // the head, bowed: its crown of black hair to the front, with a topknot
    const QPointF h(34, 64);
    p.drawEllipse(h, 11, 11);
    QPainterPath hair;
    hair.moveTo(h);
    hair.arcTo(QRectF(h.x() - 11, h.y() - 11, 22, 22), 60, 150);
    hair.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(INK);
    p.drawPath(hair);
    p.setPen(pen(INK, 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(h, 11, 11);
    p.setPen(Qt::NoPen);
    p.setBrush(INK);
    p.drawEllipse(QPointF(22, 58), 5.5, 5.5);
    p.setPen(pen(GOLD, 2.5));
    p.drawLine(QPointF(18, 53), QPointF(25, 63));
    // the ground under the feet
    p.setPen(pen(GOLD_DARK, 3));
    p.drawLine(QPointF(62, 108), QPointF(116, 108));
}

QPainterPath flame_path() {
    QPainterPath f;
    f.moveTo(64, 108);
    f.cubicTo(42, 108, 30, 92, 33, 74);
    f.cubicTo(35, 62, 44, 56, 45, 42);  // left tongue
    f.cubicTo(53, 48, 56, 56, 56, 62);
    f.cubicTo(57, 44, 68, 32, 63, 14);  // the tip
    f.cubicTo(80, 26, 90, 44, 84, 60);
    f.cubicTo(88, 57, 91, 53, 92, 48);  // right tongue
    f.cubicTo(100, 62, 100, 84, 92, 96);
    f.cubicTo(86, 104, 76, 108, 64, 108);
    f.closeSubpath();
    return f;
}

void draw_fire(QPainter& p) {
    const QPainterPath outer = flame_path();
    soft_glow(p, QPointF(64, 80), 50, QColor(0xff, 0x70, 0x20, 120));
    p.setPen(pen(QColor(0x5a, 0x0c, 0x0c), 2.5));
    p.setBrush(vertical(14, 108, QColor(0xf4, 0x6a, 0x22), QColor(0xc0, 0x1e, 0x16)));
    p.drawPath(outer);
    // the gold heart and the white-hot core, the same shape smaller
    const auto shrunk = [&](double k) {
        QTransform t;
        t.translate(64, 106);
        t.scale(k, k);
        t.translate(-64, -108);
        return t.map(outer);
    };
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(40, 106, QColor(0xfc, 0xd2, 0x5a), QColor(0xf0, 0x96, 0x2a)));
    p.drawPath(shrunk(0.62));
    p.setBrush(QColor(0xfe, 0xf6, 0xd8));
    p.drawPath(shrunk(0.3));
}

}  // namespace

QStringList sticker_ids() {
    return {QStringLiteral("hurry"), QStringLiteral("smug"), QStringLiteral("shock"), QStringLiteral("beg"),
            QStringLiteral("popcorn"), QStringLiteral("goodluck"), QStringLiteral("gg"), QStringLiteral("fire")};
}

QImage paint_sticker(const QString& id, int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / BOX, size / BOX);
    medallion(p, lacquer_of(id));
    // the pictogram stays inside the face
    QPainterPath face;
    face.addEllipse(QPointF(CX, CY), FACE_R - 1, FACE_R - 1);
    p.save();
    p.setClipPath(face);
    if (id == QLatin1String("hurry")) draw_hurry(p);
    else if (id == QLatin1String("smug")) draw_smug(p);
    else if (id == QLatin1String("shock")) draw_shock(p);
    else if (id == QLatin1String("beg")) draw_beg(p);
    else if (id == QLatin1String("popcorn")) draw_popcorn(p);
    else if (id == QLatin1String("goodluck")) draw_goodluck(p);
    else if (id == QLatin1String("gg")) draw_gg(p);
    else if (id == QLatin1String("fire")) draw_fire(p);
    p.restore();
    gloss(p);
    p.end();
    return img;
}

}  // namespace lobbyart

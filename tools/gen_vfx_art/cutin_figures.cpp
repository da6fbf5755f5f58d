/*
 * Paints a character's half figure from fixed vector paths onto a transparent image. The id picks
 * a Look of colours, hair style and extras, and the drawing functions read it while painting back
 * to front with one shared painter: hair behind the shoulders, robe, neck and head, front hair
 * with beard or glasses, then the erasing of the hem. Each layer relies on later ones to cover its
 * loose edges, so the order of calls matters. The robe folds and the hem streaks draw from one
 * random generator seeded by the Look, so an extra draw in the robe also moves the streaks.
 */
#include "cutin_figures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <random>

namespace {

// The paths below use literal pixel coordinates, so changing these resizes the canvas without
// scaling the figure.
constexpr int W = 640, H = 1000;
const QColor INK(24, 18, 16);
const QColor SKIN(246, 226, 208);
const QColor SKIN_SHADE(222, 190, 168);

// The entries in look_of fill this by position, so a field inserted or moved here shifts the
// values after it in each entry.
struct Look {
    QColor robe_light, robe_dark, lining, sash;
    QColor hair;
    // The style reaches beyond the hair shape: Elder also gets grey, thicker eyebrows, and
    // LongBuns hides the ear and turns on the layer behind the shoulders.
    enum Hair { Topknot, LongBuns, Elder, Short } hair_style;
    bool glasses = false;
    bool beard = false;
    bool blossoms = false;
    bool lips = false;
    unsigned seed = 1;
};

Look look_of(const QString& id) {
    if (id == QLatin1String("shenwan"))
        return {QColor(214, 92, 146), QColor(112, 30, 70), QColor(250, 240, 236), QColor(232, 212, 162),
                QColor(28, 20, 24), Look::LongBuns, false, false, true, true, 7};
    if (id == QLatin1String("chenbo"))
        return {QColor(196, 128, 44), QColor(92, 50, 18), QColor(244, 236, 220), QColor(60, 40, 24),
                QColor(190, 186, 180), Look::Elder, false, true, false, false, 11};
    if (id == QLatin1String("luming"))
        return {QColor(70, 124, 196), QColor(20, 42, 78), QColor(236, 240, 246), QColor(232, 212, 162),
                QColor(22, 24, 32), Look::Short, true, false, false, false, 13};
    return {QColor(48, 150, 118), QColor(14, 62, 50), QColor(244, 239, 230), QColor(232, 212, 162),
            QColor(18, 18, 20), Look::Topknot, false, false, false, false, 5};
}

QPen ink_pen(double w, int alpha = 255) {
    QColor c = INK;
    c.setAlpha(alpha);
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A brush stroke along a quadratic curve: thick in the middle, tapering.
void stroke(QPainter& p, QPointF a, QPointF ctl, QPointF b, double w, const QColor& c) {
    // 24 steps give 25 points on each side of the curve, which are joined into one filled outline,
    // since a pen cannot change width along its path.
    const int n = 24;
    QPainterPath left, right;
    QList<QPointF> l, r;
    for (int i = 0; i <= n; ++i) {
        const double t = double(i) / n;
        const QPointF pt = (1 - t) * (1 - t) * a + 2 * (1 - t) * t * ctl + t * t * b;
        // The curve's derivative gives the direction of travel; turned by a right angle it becomes
        // the normal along which the width is laid off.
        const QPointF d = 2 * (1 - t) * (ctl - a) + 2 * t * (b - ctl);
        // The floor avoids a division by zero where the derivative vanishes, as when all three
        // points coincide; the normal is then zero and the stroke has no width there.
        const double len = std::max(1e-6, std::hypot(d.x(), d.y()));
        const QPointF nrm(-d.y() / len, d.x() / len);
        // The sine's argument runs from 0.05 to 0.95 of a half turn, so the ends stay blunt
        // instead of closing to a point. With w = 16 the middle is 16 wide and each end about 4.4.
        const double hw = w * 0.5 * std::pow(std::sin(3.14159 * std::clamp(t * 0.9 + 0.05, 0.0, 1.0)), 0.7);
        l << pt + nrm * hw;
        r << pt - nrm * hw;
    }
    QPainterPath path;
    path.moveTo(l.first());
    for (const QPointF& q : l) path.lineTo(q);
    // The second side is walked backwards so the outline runs round the stroke instead of crossing
    // over itself.
    for (int i = r.size() - 1; i >= 0; --i) path.lineTo(r[i]);
    path.closeSubpath();
    // Callers keep their own pen and brush across a stroke, and a clip they have set still applies
    // to it.
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(path);
    p.restore();
}

QPainterPath robe_path() {
    QPainterPath r;
    r.moveTo(250, 520);  // left of the neck
    r.cubicTo(170, 530, 90, 580, 60, 700);
    r.cubicTo(30, 820, 10, 920, 0, 1000);
    r.lineTo(W, 1000);
    r.cubicTo(630, 920, 610, 820, 580, 700);
    r.cubicTo(550, 580, 470, 530, 400, 520);
    // Closing draws a straight line across the base of the neck at y = 520; the neck, painted
    // later down to y = 530, hides its middle.
    r.closeSubpath();
    return r;
}

void draw_robe(QPainter& p, const Look& k, std::mt19937& rng) {
    const QPainterPath robe = robe_path();
    // The light comes from the upper left, and the shade and highlight below as well as the face
    // gradient follow it.
    QLinearGradient g(120, 520, 520, 1000);
    g.setColorAt(0.0, k.robe_light);
    g.setColorAt(1.0, k.robe_dark);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(robe);
    // Shade on the far shoulder and the arm's fold.
    p.save();
    // The shade rectangle spans the full width, so without the clip it would darken the empty
    // ground beside the shoulder.
    p.setClipPath(robe);
    QRadialGradient shade(560, 760, 260);
    shade.setColorAt(0.0, QColor(0, 0, 0, 90));
    shade.setColorAt(1.0, QColor(0, 0, 0, 0));
    p.setBrush(shade);
    p.drawRect(0, 500, W, 500);
    // Dry-brush folds.
    std::uniform_real_distribution<double> u(0.0, 1.0);
    // Each fold starts at x from 110 to 530 and may drift up to 60 sideways by the bottom; a first
    // draw of 0.5 puts it at x = 320.
    for (int i = 0; i < 7; ++i) {
        const double x = 110 + 420 * u(rng);
        QColor c = k.robe_dark.darker(130);
        c.setAlpha(110);
        stroke(p, QPointF(x, 620 + 60 * u(rng)), QPointF(x + (u(rng) - 0.5) * 80, 800),
               QPointF(x + (u(rng) - 0.5) * 120, 990), 10 + 10 * u(rng), c);
    }
    QColor hi = k.robe_light.lighter(135);
    hi.setAlpha(90);
    stroke(p, QPointF(120, 640), QPointF(100, 760), QPointF(90, 930), 16, hi);
    // This drops the clip and brings back the empty pen set before the save, so the collar and
    // sash are filled without edges until the outline pass.
    p.restore();
    // Crossed collar: the lining shows as a band from each shoulder to the
    // chest, right over left.
    QPainterPath left_band;
    left_band.moveTo(262, 522);
    left_band.lineTo(300, 522);
    left_band.cubicTo(330, 620, 380, 700, 420, 760);
    left_band.lineTo(388, 778);
    left_band.cubicTo(340, 710, 290, 630, 262, 522);
    // The right lapel ends where it meets the left one.
    QPainterPath right_band;
    right_band.moveTo(388, 522);
    right_band.lineTo(352, 522);
    right_band.cubicTo(346, 580, 338, 630, 330, 676);
    right_band.lineTo(352, 700);
    right_band.cubicTo(366, 640, 378, 580, 388, 522);
    p.setBrush(k.lining);
    p.drawPath(left_band);
    p.drawPath(right_band);
    // The inner garment in the V.
    QPainterPath v;
    v.moveTo(300, 522);
    v.lineTo(352, 522);
    v.cubicTo(340, 600, 330, 640, 326, 660);
    v.cubicTo(318, 630, 308, 590, 300, 522);
    p.setBrush(k.robe_dark);
    p.drawPath(v);
    // Sash across the waist.
    QPainterPath sash;
    sash.moveTo(52, 800);
    sash.cubicTo(250, 770, 420, 770, 600, 800);
    sash.lineTo(606, 846);
    sash.cubicTo(420, 816, 250, 816, 46, 846);
    sash.closeSubpath();
    p.setBrush(k.sash);
    p.drawPath(sash);
    // Outline.
    p.setBrush(Qt::NoBrush);
    // The ink lines come after the fills because a line straddles its path, and a later fill would
    // cover its inner half.
    p.setPen(ink_pen(7));
    p.drawPath(robe);
    p.setPen(ink_pen(4));
    p.drawPath(left_band);
    p.drawPath(right_band);
    p.drawPath(sash);
}

// Must follow draw_robe, so the foot of the neck overlaps the robe's top edge. The face is filled
// after the neck and its chin reaches y = 470, which hides the neck's upper end at y = 400.
void draw_neck_and_head(QPainter& p, const Look& k) {
    // Neck.
    QPainterPath neck;
    neck.moveTo(290, 400);
    neck.lineTo(290, 530);
    neck.lineTo(362, 530);
    neck.lineTo(362, 400);
    neck.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(SKIN_SHADE);
    p.drawPath(neck);
    // Face: an oval narrowing to the chin.
    QPainterPath face;
    face.moveTo(326, 470);
    face.cubicTo(270, 468, 236, 420, 232, 350);
    face.cubicTo(228, 260, 270, 200, 326, 200);
    face.cubicTo(382, 200, 424, 260, 420, 350);
    face.cubicTo(416, 420, 382, 468, 326, 470);
    QRadialGradient sg(300, 320, 180);
    sg.setColorAt(0.0, SKIN.lighter(104));
    sg.setColorAt(1.0, SKIN_SHADE);
    p.setBrush(sg);
    p.drawPath(face);
    p.setBrush(Qt::NoBrush);
    p.setPen(ink_pen(5));
    p.drawPath(face);
    // Ear on the near side, unless long hair covers it.
    if (k.hair_style != Look::LongBuns) {
        p.setPen(ink_pen(4));
        p.setBrush(SKIN_SHADE);
        // Centred on the face's left edge, and painted after the face so that it covers the
        // outline there.
        p.drawEllipse(QPointF(232, 350), 14, 26);
    }
    // Eyebrows, eyes, nose, mouth.
    const QColor brow = k.hair_style == Look::Elder ? QColor(150, 146, 140) : INK;
    const double bw = k.hair_style == Look::Elder ? 13 : 9;
    stroke(p, {262, 306}, {284, 292}, {310, 302}, bw, brow);
    stroke(p, {344, 302}, {370, 292}, {392, 306}, bw, brow);
    // These centres are shared with the lenses in draw_hair_front, so move both together.
    for (double ex : {286.0, 368.0}) {
        QPainterPath eye;
        eye.moveTo(ex - 24, 334);
        eye.quadTo(ex, 314, ex + 24, 334);
        // Curves pass halfway to their control point, so the eye opens from y = 324 to 340, and
        // the iris below, from 323 to 341, fills that height.
        eye.quadTo(ex, 346, ex - 24, 334);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(252, 250, 246));
        p.drawPath(eye);
        p.setBrush(INK);
        // Iris and highlight shift the same way in both eyes, not mirrored, so that the two look
        // in one direction.
        p.drawEllipse(QPointF(ex + 2, 332), 8, 9);
        p.setBrush(QColor(255, 255, 255));
        p.drawEllipse(QPointF(ex + 5, 328), 2.5, 2.5);
        // The upper lid comes last to cover the top of the iris.
        stroke(p, {ex - 26, 334}, {ex, 310}, {ex + 26, 332}, 7, INK);
    }
    stroke(p, {330, 350}, {322, 380}, {334, 392}, 4, QColor(150, 110, 90));
    const QColor mouth = k.lips ? QColor(196, 58, 70) : QColor(150, 84, 72);
    stroke(p, {306, 422}, {326, 432}, {348, 422}, k.lips ? 8 : 5, mouth);
    // Cheeks.
    for (double cx : {268.0, 386.0}) {
        QRadialGradient blush(cx, 390, 26);
        blush.setColorAt(0.0, QColor(236, 140, 130, 70));
        blush.setColorAt(1.0, QColor(236, 140, 130, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(blush);
        p.drawEllipse(QPointF(cx, 390), 26, 18);
    }
}

void draw_hair_back(QPainter& p, const Look& k) {
    if (k.hair_style != Look::LongBuns) return;
    // Long hair falling behind the shoulders.
    QPainterPath back;
    // The hair runs down to y = 760, but the robe is painted over it, so it shows only around the
    // head and above the shoulders.
    back.moveTo(326, 186);
    back.cubicTo(220, 186, 196, 300, 200, 420);
    back.cubicTo(204, 540, 170, 660, 150, 760);
    back.lineTo(240, 720);
    back.lineTo(420, 720);
    back.lineTo(500, 760);
    back.cubicTo(480, 660, 448, 540, 452, 420);
    back.cubicTo(456, 300, 432, 186, 326, 186);
    p.setPen(ink_pen(5));
    p.setBrush(k.hair);
    p.drawPath(back);
}

// Painted over the finished head. The style picks the cap of hair, while beard and glasses follow
// their own flags and set their own pens and brushes, since each style leaves different ones
// behind.
void draw_hair_front(QPainter& p, const Look& k) {
    p.setPen(ink_pen(5));
    p.setBrush(k.hair);
    QPainterPath cap;
    switch (k.hair_style) {
    case Look::Topknot: {
        // Each cap goes from the left temple over the crown to the right one and returns along the
        // hairline. The crown lies above the top of the face at y = 200, so the fill hides the
        // face's outline there.
        cap.moveTo(228, 350);
        cap.cubicTo(214, 230, 270, 176, 326, 176);
        cap.cubicTo(390, 176, 440, 230, 424, 350);
        cap.cubicTo(410, 280, 380, 250, 340, 246);
        cap.cubicTo(300, 262, 260, 280, 228, 350);
        p.drawPath(cap);
        // The knot and its jade pin.
        p.drawEllipse(QPointF(326, 150), 44, 36);
        p.setPen(ink_pen(3));
        p.setBrush(QColor(88, 196, 160));
        // The knot spans x = 282 to 370, so the pin, painted over it, sticks out 32 on the left
        // and 36 on the right.
        p.drawRoundedRect(QRectF(250, 140, 156, 12), 6, 6);
        p.setBrush(QColor(232, 212, 162));
        p.drawEllipse(QPointF(252, 146), 9, 9);
        break;
    }
    case Look::LongBuns: {
        cap.moveTo(226, 360);
        cap.cubicTo(210, 230, 268, 172, 326, 172);
        cap.cubicTo(386, 172, 444, 230, 428, 360);
        cap.cubicTo(416, 290, 392, 240, 330, 236);
        cap.cubicTo(300, 268, 262, 270, 226, 360);
        p.drawPath(cap);
        // Two buns and their blossoms.
        p.setPen(ink_pen(5));
        p.setBrush(k.hair);
        p.drawEllipse(QPointF(248, 170), 42, 38);
        p.drawEllipse(QPointF(406, 170), 42, 38);
        for (const QPointF& c : {QPointF(282, 142), QPointF(442, 200), QPointF(214, 204)}) {
            p.setPen(ink_pen(2.5));
            p.setBrush(QColor(248, 182, 206));
            for (int i = 0; i < 5; ++i) {
                // Petals sit 72 degrees apart, the first pointing up because y grows downwards. At
                // 13 from the centre with radius 11 they overlap their neighbours but leave a
                // small gap in the middle, which the gold disc covers.
                const double a = i * 6.28318 / 5 - 1.57;
                p.drawEllipse(c + QPointF(std::cos(a) * 13, std::sin(a) * 13), 11, 11);
            }
            p.setBrush(QColor(232, 180, 80));
            p.drawEllipse(c, 5, 5);
        }
        break;
    }
    case Look::Elder: {
        // Receding grey hair, a small knot, a long white beard.
        cap.moveTo(230, 330);
        cap.cubicTo(222, 250, 262, 192, 326, 190);
        cap.cubicTo(392, 192, 430, 250, 422, 330);
        cap.cubicTo(410, 270, 390, 236, 326, 222);
        cap.cubicTo(262, 236, 242, 270, 230, 330);
        p.drawPath(cap);
        p.drawEllipse(QPointF(326, 178), 28, 22);
        break;
    }
    case Look::Short: {
        cap.moveTo(228, 340);
        cap.cubicTo(214, 226, 262, 178, 330, 178);
        cap.cubicTo(398, 178, 440, 232, 424, 340);
        cap.cubicTo(418, 300, 404, 272, 380, 262);
        cap.cubicTo(340, 280, 300, 250, 280, 240);
        cap.cubicTo(254, 262, 238, 296, 228, 340);
        p.drawPath(cap);
        break;
    }
    }
    if (k.beard) {
        QPainterPath beard;
        beard.moveTo(276, 420);
        beard.cubicTo(290, 470, 306, 560, 326, 600);
        beard.cubicTo(346, 560, 362, 470, 376, 420);
        // The top edge sags to y = 438 in the middle, leaving the mouth, which reaches about 430,
        // uncovered.
        beard.cubicTo(356, 444, 296, 444, 276, 420);
        p.setPen(ink_pen(4));
        p.setBrush(QColor(238, 236, 230));
        p.drawPath(beard);
        stroke(p, {278, 410}, {300, 396}, {322, 404}, 9, QColor(226, 224, 218));
        stroke(p, {330, 404}, {352, 396}, {374, 410}, 9, QColor(226, 224, 218));
        p.setPen(QPen(QColor(170, 166, 160), 2));
        for (int i = 0; i < 5; ++i) {
            const double x = 296 + i * 14;
            // The lower ends keep 0.3 of their distance from the axis at x = 326, so the strands
            // gather towards the tip: x = 296 at the top becomes 317 at the bottom.
            p.drawLine(QPointF(x, 450), QPointF(326 + (x - 326) * 0.3, 580));
        }
    }
    if (k.glasses) {
        p.setPen(QPen(QColor(30, 30, 36), 5));
        // The fill is nearly transparent because the lenses lie over eyes that are already
        // painted.
        p.setBrush(QColor(200, 220, 255, 40));
        p.drawEllipse(QPointF(286, 334), 32, 28);
        p.drawEllipse(QPointF(368, 334), 32, 28);
        // The bridge joins the inner rims at 286 + 32 = 318 and 368 - 32 = 336; the line after it
        // runs from the outer left rim to the ear.
        p.drawLine(QPointF(318, 330), QPointF(336, 330));
        p.drawLine(QPointF(254, 330), QPointF(234, 324));
    }
}

// The hem dissolves: an alpha ramp with dry streaks over the last fifth.
void dissolve_hem(QPainter& p, std::mt19937& rng) {
    // This mode multiplies what is already painted by the source's alpha and ignores its colour.
    // At y = 900 half the opacity remains, at the bottom edge none.
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    QLinearGradient fade(0, 800, 0, H);
    fade.setColorAt(0.0, QColor(0, 0, 0, 255));
    fade.setColorAt(1.0, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(fade);
    p.drawRect(0, 800, W, H - 800);
    // Now the source's alpha is removed instead: a streak of alpha 60 takes away about a quarter
    // of the opacity beneath it, one near 200 over three quarters.
    p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int i = 0; i < 90; ++i) {
        const double y = 860 + 140 * u(rng);
        const double x = W * u(rng);
        QColor c(0, 0, 0, int(60 + 140 * u(rng)));
        p.setPen(QPen(c, 2 + 5 * u(rng), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(x, y), QPointF(x + 40 + 160 * u(rng), y + (u(rng) - 0.5) * 6));
    }
    // Back to normal painting, as the mode would otherwise stay set on the caller's painter.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

}  // namespace

QImage cutin_figure(const QString& char_id) {
    const Look k = look_of(char_id);
    std::mt19937 rng(k.seed);
    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it must be cleared before anything is blended
    // onto it.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    draw_hair_back(p, k);
    draw_robe(p, k, rng);
    draw_neck_and_head(p, k);
    draw_hair_front(p, k);
    // Has to come last, since anything painted after it would keep a hard edge at the bottom.
    dissolve_hem(p, rng);
    // Ends painting before the image is returned, while the painter would otherwise still be
    // active on it.
    p.end();
    return img;
}

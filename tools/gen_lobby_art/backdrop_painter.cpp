/*
 * Paints four night scenes with plain QPainter shapes, chosen by id. paint_backdrop sets up the
 * image and a random generator seeded from the id, lets one scene painter cover the whole picture
 * from back to front, and lays a vignette on top. The scene painters share small helpers for sky,
 * moon, mist, lanterns and the like. These leave their pen and brush set on the painter, so each
 * drawing step must set what it needs. All random details of a scene come from one generator, so
 * adding or removing a draw changes everything random that follows it.
 */
#include "backdrop_painter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <random>

namespace lobbyart {
namespace {

// Scene coordinates are absolute pixels with y growing downwards, so a smaller y is higher up.
constexpr int W = BACKDROP_W, H = BACKDROP_H;

// Every scene calls this first. It fills the whole image, which starts out with undefined pixels.
void sky(QPainter& p, const QColor& top, const QColor& bottom) {
    QLinearGradient g(0, 0, 0, H);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(QRect(0, 0, W, H), g);
}

// Fades from the colour's own alpha at the centre to nothing at radius r, so the circle shows no
// edge. Leaves the painter without a pen.
void glow(QPainter& p, const QPointF& c, double r, const QColor& col) {
    QRadialGradient g(c, r);
    g.setColorAt(0, col);
    QColor edge = col;
    edge.setAlpha(0);
    g.setColorAt(1, edge);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(c, r, r);
}

void moon(QPainter& p, const QPointF& c, double r, const QColor& col) {
    // Two halos overlap, so the light is stronger close to the disc. The disc and its spots rely
    // on glow having switched the pen off.
    glow(p, c, r * 3.2, QColor(col.red(), col.green(), col.blue(), 60));
    glow(p, c, r * 1.6, QColor(col.red(), col.green(), col.blue(), 90));
    p.setBrush(col);
    p.drawEllipse(c, r, r);
    p.setBrush(QColor(0, 0, 0, 18));
    p.drawEllipse(c + QPointF(r * 0.3, -r * 0.2), r * 0.22, r * 0.18);
    // Spot offsets and sizes are fractions of r, so they keep their place on a moon of any size.
    p.drawEllipse(c + QPointF(-r * 0.35, r * 0.3), r * 0.16, r * 0.14);
}

void stars(QPainter& p, std::mt19937& rng, int n, double max_y, int alpha) {
    std::uniform_real_distribution<double> ux(0, W), uy(0, max_y), us(0.6, 2.2), ua(0.3, 1.0);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < n; ++i) {
        // Each star gets 30 to 100 percent of the given alpha: 160 yields values from 48 to 160.
        p.setBrush(QColor(255, 248, 230, int(alpha * ua(rng))));
        p.drawEllipse(QPointF(ux(rng), uy(rng)), us(rng), us(rng));
    }
}

// A band of mist across the picture.
void mist(QPainter& p, double y, double h, const QColor& col) {
    // Full colour at y, fading to nothing at y - h and y + h.
    QLinearGradient g(0, y - h, 0, y + h);
    QColor c0 = col;
    c0.setAlpha(0);
    g.setColorAt(0, c0);
    g.setColorAt(0.5, col);
    g.setColorAt(1, c0);
    p.fillRect(QRectF(0, y - h, W, 2 * h), g);
}

// Returns a filled outline reaching down to the bottom edge, so whatever lies in front has to be
// painted later. Heights stay within 1.5 amp of base: for 470 and 40 the points lie between 410
// and 530.
QPainterPath ridge(std::mt19937& rng, double base, double amp, double step) {
    std::uniform_real_distribution<double> u(-1, 1);
    QPainterPath path;
    path.moveTo(0, H);
    double y = base;
    path.lineTo(0, y);
    // Runs one step past the right edge, so the ridge never ends inside the picture.
    for (double x = 0; x <= W + step; x += step) {
        const double ny = base + amp * std::sin(x / 260.0) + amp * 0.5 * u(rng);
        // The control point sits above the midpoint of the two ends, which rounds each stretch
        // into a hump.
        path.quadTo(x - step / 2, (y + ny) / 2 - amp * 0.3, x, ny);
        y = ny;
    }
    path.lineTo(W, H);
    path.closeSubpath();
    return path;
}

void lantern(QPainter& p, const QPointF& c, double s) {
    // s is half the body's height and every part scales with it. The glow goes first so that it
    // lies behind the body.
    glow(p, c, s * 3.6, QColor(255, 150, 70, 70));
    p.setPen(QPen(QColor(0x1a, 0x10, 0x10), 2));
    p.drawLine(c + QPointF(0, -s * 1.8), c + QPointF(0, -s * 0.9));
    QRadialGradient g(c, s);
    g.setColorAt(0, QColor(255, 210, 140));
    g.setColorAt(1, QColor(200, 40, 30));
    p.setBrush(g);
    p.drawEllipse(c, s * 0.8, s);
    p.setBrush(QColor(0x2a, 0x14, 0x0c));
    p.drawRect(QRectF(c.x() - s * 0.4, c.y() - s * 1.05, s * 0.8, s * 0.16));
    p.drawRect(QRectF(c.x() - s * 0.4, c.y() + s * 0.9, s * 0.8, s * 0.16));
    p.setPen(QPen(QColor(0xe8, 0xa3, 0x2c), 2));
    p.drawLine(c + QPointF(0, s * 1.06), c + QPointF(0, s * 1.6));
}

// A white-walled house with a stepped horse-head gable and dark tiles.
void gable_house(QPainter& p, double x, double base, double w, double h, double shade) {
    // base is the ground line and shade the brightness, lower for houses farther away.
    const QColor wall = QColor::fromRgbF(0.78 * shade, 0.8 * shade, 0.84 * shade);
    p.setPen(Qt::NoPen);
    p.setBrush(wall);
    p.drawRect(QRectF(x, base - h, w, h));
    // stepped gable: three steps up to the middle
    const QColor roof = QColor::fromRgbF(0.08 * shade + 0.02, 0.09 * shade + 0.02, 0.12 * shade + 0.03);
    QPainterPath g;
    // Three steps of w / 6 from each side, starting 6 pixels outside the wall, leave a flat top 12
    // pixels wide. It lies two step heights above the wall.
    const double step_w = w / 6, step_h = h * 0.16;
    g.moveTo(x - 6, base - h);
    for (int i = 0; i < 3; ++i) {
        g.lineTo(x - 6 + i * step_w, base - h - i * step_h);
        g.lineTo(x - 6 + (i + 1) * step_w, base - h - i * step_h);
    }
    // Counts down to mirror the left side, so the outline runs on from the top to the right eave
    // without crossing itself.
    for (int i = 2; i >= 0; --i) {
        g.lineTo(x + w + 6 - (i + 1) * step_w, base - h - i * step_h);
        g.lineTo(x + w + 6 - i * step_w, base - h - i * step_h);
    }
    g.lineTo(x + w + 6, base - h);
    g.closeSubpath();
    p.setBrush(wall);
    p.drawPath(g);
    // The tiles are thick strokes along the flat treads only; the upright faces keep the wall
    // colour.
    p.setPen(QPen(roof, 9, Qt::SolidLine, Qt::SquareCap));
    for (int i = 0; i < 3; ++i) {
        p.drawLine(QPointF(x - 6 + i * step_w, base - h - i * step_h), QPointF(x - 6 + (i + 1) * step_w, base - h - i * step_h));
        p.drawLine(QPointF(x + w + 6 - (i + 1) * step_w, base - h - i * step_h),
                   QPointF(x + w + 6 - i * step_w, base - h - i * step_h));
    }
    // upturned ends
    p.setPen(QPen(roof, 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(x - 8, base - h), QPointF(x - 18, base - h - 12));
    p.drawLine(QPointF(x + w + 8, base - h), QPointF(x + w + 18, base - h - 12));
    // a door and a little window, warm light
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x24, 0x18, 0x14));
    p.drawRect(QRectF(x + w * 0.4, base - h * 0.42, w * 0.2, h * 0.42));
    // The window's alpha follows shade too: 124 for a house at 0.62, 180 at 0.9.
    p.setBrush(QColor(255, 190, 110, int(200 * shade)));
    p.drawRect(QRectF(x + w * 0.16, base - h * 0.7, w * 0.14, h * 0.12));
}

void cherry_branch(QPainter& p, std::mt19937& rng, QPointF from, double angle, double len, double width, int depth) {
    // Ends the recursion. A start at depth 7 and length 260 never gets below 12, so depth alone
    // stops it, after 127 segments.
    if (depth == 0 || len < 12) return;
    const QPointF to = from + QPointF(std::cos(angle), std::sin(angle)) * len;
    // Set again for every segment, because the blossoms of an earlier twig leave the painter
    // without a pen.
    p.setPen(QPen(QColor(0x1c, 0x10, 0x18), width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
    std::uniform_real_distribution<double> u(-0.5, 0.5);
    // Only the last three levels blossom. In a tree of depth 7 these are 16 + 32 + 64 = 112
    // segments with seven blossoms each.
    if (depth <= 3) {
        std::uniform_real_distribution<double> off(-22, 22), rr(5, 11);
        for (int i = 0; i < 7; ++i) {
            const QPointF c = to + QPointF(off(rng), off(rng));
            // u lies within half a unit of zero, so alpha stays between 120 and 220.
            const int a = 170 + int(u(rng) * 100);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(250, 176 + int(u(rng) * 40), 206, a));
            p.drawEllipse(c, rr(rng), rr(rng));
        }
    }
    // Each child turns to one side with a little jitter and gets shorter and thinner, so the twigs
    // taper by themselves.
    cherry_branch(p, rng, to, angle - 0.42 + u(rng) * 0.3, len * 0.72, width * 0.66, depth - 1);
    cherry_branch(p, rng, to, angle + 0.38 + u(rng) * 0.3, len * 0.68, width * 0.62, depth - 1);
}

void paint_linqing(QPainter& p, std::mt19937& rng) {
    sky(p, QColor(0x0a, 0x16, 0x26), QColor(0x1e, 0x3c, 0x4a));
    stars(p, rng, 120, 380, 160);
    moon(p, QPointF(1040, 170), 52, QColor(0xf2, 0xee, 0xd8));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1c, 0x33, 0x44));
    p.drawPath(ridge(rng, 470, 40, 120));
    mist(p, 520, 60, QColor(0x9a, 0xb8, 0xc4, 60));
    // The far row: smaller and darker houses standing on y = 640, where the next band of mist
    // covers their feet.
    for (int i = 0; i < 6; ++i) gable_house(p, -40 + i * 280, 640, 220, 150, 0.62);
    mist(p, 640, 40, QColor(0x9a, 0xb8, 0xc4, 50));
    // The near row stands on y = 800, exactly where the lane begins.
    for (int i = 0; i < 4; ++i) gable_house(p, 40 + i * 380, 800, 300, 220, 0.9);
    // lanterns along the lane
    for (int i = 0; i < 6; ++i) lantern(p, QPointF(90 + i * 250, 560 + (i % 2) * 30), 18);
    // stone lane
    QLinearGradient lane(0, 800, 0, H);
    lane.setColorAt(0, QColor(0x2a, 0x30, 0x38));
    lane.setColorAt(1, QColor(0x12, 0x16, 0x1c));
    p.fillRect(QRect(0, 800, W, H - 800), lane);
    p.setPen(QPen(QColor(0x3a, 0x42, 0x4c), 2));
    for (int y = 820; y < H; y += 26) p.drawLine(QPointF(0, y), QPointF(W, y));
}

void paint_shenwan(QPainter& p, std::mt19937& rng) {
    sky(p, QColor(0x14, 0x0c, 0x26), QColor(0x4a, 0x24, 0x44));
    stars(p, rng, 90, 420, 140);
    moon(p, QPointF(760, 250), 120, QColor(0xfb, 0xee, 0xe8));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2a, 0x16, 0x30));
    p.drawPath(ridge(rng, 600, 30, 140));
    // a pavilion on the far bank
    p.setBrush(QColor(0x1a, 0x0e, 0x20));
    QPainterPath roof;
    // Both eaves sweep up to a peak at (1000, 470), and the two posts stand at equal distances
    // from that middle.
    roof.moveTo(880, 540);
    roof.quadTo(980, 520, 1000, 470);
    roof.quadTo(1020, 520, 1120, 540);
    roof.closeSubpath();
    p.drawPath(roof);
    p.drawRect(QRectF(920, 540, 12, 70));
    p.drawRect(QRectF(1068, 540, 12, 70));
    mist(p, 620, 50, QColor(0xf4, 0xc6, 0xd8, 50));
    // pond with the moon's reflection
    QLinearGradient pond(0, 660, 0, H);
    pond.setColorAt(0, QColor(0x2a, 0x18, 0x36));
    pond.setColorAt(1, QColor(0x10, 0x08, 0x18));
    // Covers the lower part of the ridge, which reaches to the bottom of the picture.
    p.fillRect(QRect(0, 660, W, H - 660), pond);
    p.setPen(QPen(QColor(0xfb, 0xee, 0xe8, 90), 3));
    // The strokes stay centred on x = 760, below the moon, and widen from 120 to 216 pixels toward
    // the viewer.
    for (int i = 0; i < 9; ++i) p.drawLine(QPointF(700 - i * 6, 690 + i * 22), QPointF(820 + i * 6, 690 + i * 22));
    // cherry trees framing the left and the top
    cherry_branch(p, rng, QPointF(-20, 900), -1.2, 260, 34, 7);
    cherry_branch(p, rng, QPointF(-40, 120), 0.12, 300, 26, 6);
    cherry_branch(p, rng, QPointF(1620, 60), 2.9, 260, 22, 6);
    // fallen petals
    std::uniform_real_distribution<double> ux(0, W), uy(100, H), ur(3, 7);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 140; ++i) {
        p.setBrush(QColor(250, 190, 215, 150));
        // The second radius is flattened to 60 percent, so the petals seem to lie down.
        p.drawEllipse(QPointF(ux(rng), uy(rng)), ur(rng), ur(rng) * 0.6);
    }
}

void paint_chenbo(QPainter& p, std::mt19937& rng) {
    // teahouse wall of dark wood
    sky(p, QColor(0x22, 0x12, 0x08), QColor(0x4a, 0x2a, 0x12));
    // a wide lattice window lit from outside
    const QRectF win(160, 120, 760, 470);
    QRadialGradient light(win.center(), 520);
    light.setColorAt(0, QColor(255, 214, 150));
    light.setColorAt(1, QColor(210, 120, 50));
    p.fillRect(win, light);
    p.setPen(QPen(QColor(0x2a, 0x16, 0x0a), 10));
    // The extra pixel makes sure the closing bar is drawn even if a window size does not divide
    // evenly; here the steps are exactly 95 and 94.
    for (double x = win.left(); x <= win.right() + 1; x += win.width() / 8) p.drawLine(QPointF(x, win.top()), QPointF(x, win.bottom()));
    for (double y = win.top(); y <= win.bottom() + 1; y += win.height() / 5) p.drawLine(QPointF(win.left(), y), QPointF(win.right(), y));
    p.setPen(QPen(QColor(0x2a, 0x16, 0x0a), 4));
    // Strictly less than, since this visits the 8 by 5 cells and not the bars between them.
    for (double x = win.left(); x < win.right(); x += win.width() / 8)
        for (double y = win.top(); y < win.bottom(); y += win.height() / 5) {
            const QRectF cell(x, y, win.width() / 8, win.height() / 5);
            // The two short strokes of a cell stop 6 pixels from its centre, leaving a gap of 12.
            p.drawLine(cell.topLeft() + QPointF(cell.width() / 2, 0), cell.center() + QPointF(0, -6));
            p.drawLine(cell.bottomLeft() + QPointF(cell.width() / 2, 0), cell.center() + QPointF(0, 6));
        }
    // Drawn after the bars, so the heavy frame covers their ends.
    p.setPen(QPen(QColor(0x1a, 0x0c, 0x06), 26));
    p.setBrush(Qt::NoBrush);
    p.drawRect(win);
    // Comes after the frame, so the warm light spills over frame and wall.
    glow(p, win.center(), 700, QColor(255, 170, 90, 50));
    // beams
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1a, 0x0c, 0x06));
    p.drawRect(QRectF(0, 0, W, 60));
    p.drawRect(QRectF(1040, 0, 40, H));
    // tea shelf with jars on the right
    p.setBrush(QColor(0x2e, 0x18, 0x0a));
    for (int i = 0; i < 3; ++i) p.drawRect(QRectF(1120, 220 + i * 170, 480, 14));
    std::uniform_real_distribution<double> u(0, 1);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 5; ++j) {
            // A jar reaches 30 pixels below c, so its foot rests on the shelf: 190 + 30 = 220 for
            // the top row.
            const QPointF c(1160 + j * 90, 190 + i * 170);
            p.setBrush(QColor::fromHsvF(0.07 + 0.04 * u(rng), 0.55, 0.35 + 0.2 * u(rng)));
            p.drawRoundedRect(QRectF(c.x() - 26, c.y() - 34, 52, 64), 16, 16);
            p.setBrush(QColor(0xc8, 0x2a, 0x26));
            p.drawRect(QRectF(c.x() - 12, c.y() - 10, 24, 28));
        }
    // hanging lanterns
    for (int i = 0; i < 3; ++i) lantern(p, QPointF(300 + i * 300, 110), 26);
    // the counter
    QLinearGradient ct(0, 700, 0, H);
    ct.setColorAt(0, QColor(0x5a, 0x30, 0x14));
    ct.setColorAt(1, QColor(0x1a, 0x0c, 0x06));
    p.fillRect(QRect(0, 700, W, H - 700), ct);
    p.fillRect(QRect(0, 700, W, 8), QColor(0x8a, 0x52, 0x24));
}

void paint_luming(QPainter& p, std::mt19937& rng) {
    sky(p, QColor(0x04, 0x08, 0x1a), QColor(0x14, 0x30, 0x5a));
    stars(p, rng, 320, 560, 230);
    // a constellation with its lines
    const QPointF pts[] = {{620, 110}, {720, 170}, {800, 140}, {900, 200}, {960, 120}, {1080, 160}, {1010, 260}};
    p.setPen(QPen(QColor(0x9c, 0xc8, 0xff, 110), 2));
    // Seven points give six lines; the 7 must follow the size of pts.
    for (int i = 0; i + 1 < 7; ++i) p.drawLine(pts[i], pts[i + 1]);
    for (const QPointF& s : pts) {
        // Stars go over the lines and hide the joints. The glow also switches the line pen off, so
        // the dots get no outline.
        glow(p, s, 18, QColor(200, 225, 255, 140));
        p.setBrush(QColor(240, 248, 255));
        p.drawEllipse(s, 4, 4);
    }
    // the hill with a domed hall
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x0c, 0x18, 0x30));
    p.drawPath(ridge(rng, 560, 46, 110));
    p.setBrush(QColor(0x08, 0x10, 0x22));
    p.drawRect(QRectF(740, 430, 240, 140));
    // The lower part of the circle disappears into the hall, which has the same colour, so only a
    // dome remains, with the spire overlapping its top by 10 pixels.
    p.drawEllipse(QRectF(800, 360, 120, 120));
    p.drawRect(QRectF(855, 330, 10, 40));
    p.setBrush(QColor(255, 214, 150, 200));
    for (int i = 0; i < 5; ++i) p.drawRect(QRectF(760 + i * 44, 470, 18, 30));
    // the river with light on it
    QLinearGradient river(0, 640, 0, H);
    river.setColorAt(0, QColor(0x12, 0x28, 0x4a));
    river.setColorAt(1, QColor(0x04, 0x0a, 0x18));
    p.fillRect(QRect(0, 640, W, H - 640), river);
    std::uniform_real_distribution<double> ux(0, W), uy(660, H), ul(20, 90);
    for (int i = 0; i < 70; ++i) {
        // Kept in variables because both ends of the glint need the same start point.
        const double x = ux(rng), y = uy(rng);
        p.setPen(QPen(QColor(0x9c, 0xc8, 0xff, 60), 2));
        p.drawLine(QPointF(x, y), QPointF(x + ul(rng), y));
    }
    mist(p, 630, 40, QColor(0x60, 0xa5, 0xfa, 40));
    // floating numbers and rings, the reckoner's night
    p.setPen(QPen(QColor(0x9c, 0xc8, 0xff, 70), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(420, 300), 180, 180);
    p.drawEllipse(QPointF(420, 300), 130, 130);
    // 24 ticks, 15 degrees apart, reach 8 pixels inwards from the outer ring.
    for (int i = 0; i < 24; ++i) {
        const double a = i * 15 * M_PI / 180;
        p.drawLine(QPointF(420 + std::cos(a) * 172, 300 + std::sin(a) * 172),
                   QPointF(420 + std::cos(a) * 180, 300 + std::sin(a) * 180));
    }
}

}  // namespace

QImage paint_backdrop(const QString& id) {
    QImage img(W, H, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    uint32_t seed = 0x5eed1;
    // Unsigned arithmetic wraps, so an id of any length works. The same id always gives the same
    // seed.
    for (const QChar ch : id) seed = seed * 31 + ch.unicode();
    std::mt19937 rng(seed);
    // An id that matches none of these names gets the linqing scene, still with its own seed and
    // thus its own random details.
    if (id == QLatin1String("shenwan")) paint_shenwan(p, rng);
    else if (id == QLatin1String("chenbo")) paint_chenbo(p, rng);
    else if (id == QLatin1String("luming")) paint_luming(p, rng);
    else paint_linqing(p, rng);
    // a soft vignette keeps the edges quiet
    QRadialGradient v(QPointF(W * 0.4, H * 0.45), W * 0.75);
    // Clear out to 0.55 * 0.75, about 0.41 of the width from the centre, then darkening. The
    // centre lies left of and above the middle, so the right and lower edges get darkest.
    v.setColorAt(0.55, QColor(0, 0, 0, 0));
    v.setColorAt(1, QColor(0, 0, 0, 150));
    p.fillRect(img.rect(), v);
    // The painter has to let go of the image before it is handed back.
    p.end();
    return img;
}

}  // namespace lobbyart

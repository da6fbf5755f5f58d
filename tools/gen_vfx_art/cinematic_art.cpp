// The big-hand cinematics' pictures: one full-screen background per theme
// (WebP, in the theme's ink and accent colours: a night sky, a sun or moon
// with its halo, layered ink mountains or waves and the theme's motif), and
// the two particle sprites of the 3D bursts (a feather, a gold-leaf flake).
// Everything is drawn from seeded noise, so a build draws the same pixels.
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>

#include <cmath>
#include <random>

#include "cinematic_art.h"

namespace {

constexpr double PI = 3.14159265358979;

struct Theme {
    // Names the output file and selects the motif in background(), whose last branch also takes
    // any key it does not list.
    const char* key;
    QColor ink;     // the theme's ink tint
    QColor accent;  // its accent
    // Ends of the sky gradient, also mixed into mountains, clouds and waves so that the scenery
    // keeps the tone of the sky.
    QColor sky_top, sky_low;
};

// The order matters: the backgrounds are drawn in turn from one random generator, so inserting or
// moving a theme changes the noise of those after it.
const Theme THEMES[] = {
    {"sanjindao", QColor(0xfb, 0xbf, 0x24), QColor(0xf9, 0x73, 0x16), QColor(0x0c, 0x08, 0x10), QColor(0x3a, 0x1c, 0x10)},
    {"jinlong", QColor(0xfd, 0xe0, 0x47), QColor(0xdc, 0x26, 0x26), QColor(0x10, 0x06, 0x08), QColor(0x44, 0x12, 0x0e)},
    {"jinque", QColor(0xfb, 0x92, 0x3c), QColor(0xef, 0x44, 0x44), QColor(0x0e, 0x07, 0x0c), QColor(0x46, 0x18, 0x14)},
    {"qingyise", QColor(0x34, 0xd3, 0x99), QColor(0x38, 0xbd, 0xf8), QColor(0x04, 0x0a, 0x14), QColor(0x0a, 0x2c, 0x3a)},
    {"baxian", QColor(0x5e, 0xea, 0xd4), QColor(0xf5, 0xd0, 0x61), QColor(0x04, 0x0c, 0x12), QColor(0x0c, 0x30, 0x30)},
};

// Linear blend of all four channels: t = 0 gives a, t = 1 gives b. t is not clamped, so callers
// keep it within that range.
QColor mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t),
                            float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// Replaces the alpha outright; an alpha the colour already had is lost, not multiplied in.
QColor with_alpha(QColor c, double a) {
    c.setAlphaF(float(a));
    return c;
}

// A smooth 1D noise from summed sines with seeded phases.
struct Ridge {
    // Drawn once at construction, so each Ridge takes five values from the generator and then
    // gives the same curve for the same x.
    double phase[5];
    explicit Ridge(std::mt19937& rng) {
        std::uniform_real_distribution<double> u(0, 2 * PI);
        for (double& p : phase) p = u(rng);
    }
    // Five octaves, each 0.52 times as strong and 2.1 times as fast as the one before. The
    // strengths add up to about 2.0, so results lie between about -2 and 2, not -1 and 1.
    double at(double x) const {
        double v = 0, amp = 1, f = 1;
        for (double p : phase) {
            v += amp * std::sin(x * f * 2 * PI + p);
            amp *= 0.52;
            f *= 2.1;
        }
        return v;
    }
};

// An ink mountain band: a ridge line at base_y (fraction of H) filled down.
void mountains(QPainter& p, int W, int H, std::mt19937& rng, double base_y, double height, const QColor& top,
               const QColor& bottom, double freq) {
    Ridge r(rng);
    QPainterPath path;
    path.moveTo(0, H);
    // Steps of 4 px end exactly on the right edge as long as W is a multiple of 4, as 1280 and 640
    // are.
    for (int x = 0; x <= W; x += 4) {
        const double s = double(x) / W;
        // The last factor lowers the ridge to 70 percent at the sides and leaves it whole in the
        // middle. With H = 720, base_y = 0.74, height = 0.2 and zero noise, the middle lies at
        // 532.8 - 144 * 0.55 = 453.6. Strong negative noise can take the ridge slightly below
        // base_y.
        const double y = H * base_y - H * height * (0.55 + 0.45 * r.at(s * freq)) * (0.7 + 0.3 * std::sin(s * PI));
        path.lineTo(x, y);
    }
    path.lineTo(W, H);
    path.closeSubpath();
    QLinearGradient g(0, H * (base_y - height), 0, H);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillPath(path, g);
}

// Rolling waves: crest lines in the accent over a darker body.
void waves(QPainter& p, int W, int H, std::mt19937& rng, double base_y, const QColor& body, const QColor& crest) {
    std::uniform_real_distribution<double> u(0, 1);
    // Rows go from back to front. Each is filled down to the bottom edge and so hides the lower
    // part of the row before it, curls included, which is why a row's curls are drawn before the
    // next body. Rows are 0.055 of the height apart and each is darker than the last.
    for (int row = 0; row < 7; ++row) {
        const double y0 = H * (base_y + row * 0.055);
        Ridge r(rng);
        QPainterPath path;
        path.moveTo(0, H);
        for (int x = 0; x <= W; x += 4) {
            const double s = double(x) / W;
            // Two movements add up: slow noise of up to about 20 px, and a 6 px ripple with some
            // six waves across the width, shifted by the row number.
            path.lineTo(x, y0 + 10 * r.at(s * 2.2) + 6 * std::sin(s * 40 + row));
        }
        path.lineTo(W, H);
        path.closeSubpath();
        p.fillPath(path, mix(body, QColor(0, 0, 0), 0.1 * row));
        // Curling crests.
        p.setPen(QPen(with_alpha(crest, 0.55 - 0.05 * row), 2.2, Qt::SolidLine, Qt::RoundCap));
        for (int k = 0; k < 9; ++k) {
            // Curls are W / 8.5 apart, about 151 px at 1280. Odd rows move by half a step so that
            // crests do not stack in columns, and each curl takes one random shift of up to 0.3 of
            // a step. Some on the right may run off the picture.
            const double cx = W * (k + 0.5 * (row % 2) + 0.3 * u(rng)) / 8.5;
            // Samples the same noise at the same scale as the body, so the curl follows its wave.
            const double cy = y0 + 10 * r.at(cx / W * 2.2);
            QPainterPath curl;
            curl.moveTo(cx - 40, cy + 4);
            curl.cubicTo(cx - 20, cy - 14, cx + 12, cy - 16, cx + 18, cy - 2);
            curl.cubicTo(cx + 20, cy + 6, cx + 8, cy + 8, cx + 4, cy + 2);
            p.drawPath(curl);
        }
    }
}

void sun(QPainter& p, QPointF c, double r, const QColor& core, const QColor& halo) {
    QRadialGradient g(c, r * 3.2);
    // The halo is laid down first and reaches 3.2 r. Its stop at 0.3 falls at 0.96 r, so the steep
    // part of the fade lies behind the disc and the gentle part spreads around it.
    g.setColorAt(0.0, with_alpha(halo, 0.55));
    g.setColorAt(0.3, with_alpha(halo, 0.22));
    g.setColorAt(1.0, with_alpha(halo, 0.0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(c, r * 3.2, r * 3.2);
    QRadialGradient d(c, r);
    d.setColorAt(0.0, mix(core, Qt::white, 0.6));
    d.setColorAt(0.8, core);
    // Fading out over the last fifth of the radius gives the disc a soft edge.
    d.setColorAt(1.0, with_alpha(core, 0.0));
    p.setBrush(d);
    p.drawEllipse(c, r, r);
}

void rays(QPainter& p, QPointF c, int n, double r0, double r1, const QColor& col, double width_deg) {
    p.setPen(Qt::NoPen);
    for (int i = 0; i < n; ++i) {
        const double a = 2 * PI * i / n;
        // Half the angle of a ray at its base: 1.6 makes a wedge 3.2 degrees wide at r0, narrowing
        // to a point at r1.
        const double w = width_deg * PI / 180;
        QPainterPath ray;
        ray.moveTo(c + QPointF(std::cos(a - w) * r0, std::sin(a - w) * r0));
        ray.lineTo(c + QPointF(std::cos(a) * r1, std::sin(a) * r1));
        ray.lineTo(c + QPointF(std::cos(a + w) * r0, std::sin(a + w) * r0));
        ray.closeSubpath();
        QRadialGradient g(c, r1);
        g.setColorAt(0, with_alpha(col, 0.34));
        g.setColorAt(1, with_alpha(col, 0.0));
        p.setBrush(g);
        p.drawPath(ray);
    }
}

// Auspicious clouds: stacked spiral puffs with a light rim.
void cloud(QPainter& p, QPointF c, double s, const QColor& fill, const QColor& rim) {
    QPainterPath path;
    // Each puff is an x offset, a y offset and a radius, in units of s; the heights are squashed
    // to 0.72.
    const double puffs[][3] = {{-1.2, 0.1, 0.55}, {-0.5, -0.25, 0.7}, {0.3, -0.2, 0.62}, {0.95, 0.1, 0.5}, {0, 0.2, 0.6}};
    for (const auto& q : puffs) path.addEllipse(c + QPointF(q[0] * s, q[1] * s), q[2] * s, q[2] * s * 0.72);
    // Winding fill joins the overlapping ellipses, where the default odd-even rule would leave
    // holes. It has to be set before simplified(), which then returns the outer contour alone, so
    // the rim does not cut through the cloud.
    path.setFillRule(Qt::WindingFill);
    p.fillPath(path.simplified(), fill);
    p.setPen(QPen(rim, std::max(1.5, s * 0.05)));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path.simplified());
    for (const auto& q : puffs) {
        const QPointF pc = c + QPointF(q[0] * s, q[1] * s);
        // The swirl inside each puff, in the rim pen still set from the outline. drawArc counts in
        // sixteenths of a degree, hence the factor 16.
        p.drawArc(QRectF(pc.x() - q[2] * s * 0.45, pc.y() - q[2] * s * 0.3, q[2] * s * 0.9, q[2] * s * 0.6), 30 * 16,
                  250 * 16);
    }
}

// A dragon's body: a thick sinuous band of scales crossing the sky.
void dragon(QPainter& p, int W, int H, const QColor& gold, const QColor& red) {
    QPainterPath spine;
    const int n = 160;
    std::vector<QPointF> pts;
    for (int i = 0; i <= n; ++i) {
        const double s = double(i) / n;
        // The spine runs from 0.02 W to the right edge in 1.3 sine waves, climbing by a tenth of
        // the height on the way.
        pts.emplace_back(W * (0.02 + 0.98 * s), H * (0.46 + 0.16 * std::sin(s * 2.6 * PI + 0.6) - 0.1 * s));
    }
    // Starts at the right-hand end, where the head goes, and works back to the left, so each scale
    // overlaps its neighbour nearer the head.
    for (int i = n; i >= 0; --i) {
        const double s = double(i) / n;
        // Thickness swells from 0.022 H at the left end to 0.072 H at about s = 0.42. The min
        // holds the sine at zero from s = 0.83 on, which leaves a slender neck.
        const double thick = H * (0.022 + 0.05 * std::sin(std::min(1.0, s * 1.2) * PI));
        const QPointF a = pts[size_t(i)];
        // Direction taken from the two neighbouring points, or from one side at the ends. x grows
        // with every point, so the length below is never zero.
        const QPointF b = pts[size_t(std::min(n, i + 1))] - pts[size_t(std::max(0, i - 1))];
        const double len = std::hypot(b.x(), b.y());
        const QPointF nrm(-b.y() / len, b.x() / len);
        // scales along the body, from the tail to the head
        QRadialGradient g(a, thick * 1.6);
        g.setColorAt(0, mix(gold, Qt::white, 0.35));
        g.setColorAt(0.6, gold);
        g.setColorAt(1, mix(gold, red, 0.7));
        p.setPen(QPen(with_alpha(mix(red, QColor(0, 0, 0), 0.5), 0.9), 1.6));
        p.setBrush(g);
        // Every second point carries a scale. They stand about 16 px apart across the picture and
        // are at least 31 px wide, so the body has no gaps.
        if (i % 2 == 0) p.drawEllipse(a + nrm * thick * 0.15, thick, thick * 0.9);
    }
    // The whiskered head at the front.
    const QPointF head = pts.back() + QPointF(-W * 0.05, 0);
    p.setPen(QPen(with_alpha(gold, 0.8), 3, Qt::SolidLine, Qt::RoundCap));
    for (int k = 0; k < 3; ++k) {
        QPainterPath w;
        w.moveTo(head);
        // Each further whisker bends higher than the last; the offsets are in pixels and lead back
        // to the left from the head.
        w.cubicTo(head + QPointF(-60, -40 - 25 * k), head + QPointF(-140, 10 - 30 * k), head + QPointF(-220, -60 - 20 * k));
        p.drawPath(w);
    }
}

// Wings of a bird in flight: fans of long feathers either side of a body.
void wings(QPainter& p, QPointF c, double s, const QColor& gold, const QColor& red) {
    for (int side = -1; side <= 1; side += 2) {
        for (int k = 0; k < 11; ++k) {
            // Feathers fan from -30 to -125 degrees, upwards because y grows downwards; the last
            // ones lean across the body to the other side. Lengths go from 0.9 s at both ends of
            // the fan to 1.4 s in the middle.
            const double a = (-30 - 9.5 * k) * PI / 180;
            const double len = s * (0.9 + 0.5 * std::sin(k / 10.0 * PI));
            const QPointF tip = c + QPointF(side * std::cos(a) * len, std::sin(a) * len * 0.62);
            QPainterPath f;
            f.moveTo(c);
            const QPointF mid = (c + tip) / 2;
            const QPointF off(-(tip - c).y() * 0.12, (tip - c).x() * 0.12 * side);
            f.quadTo(mid + off, tip);
            f.quadTo(mid - off, c);
            QLinearGradient g(c, tip);
            g.setColorAt(0, with_alpha(mix(gold, Qt::white, 0.3), 0.85));
            g.setColorAt(0.7, with_alpha(gold, 0.6));
            g.setColorAt(1, with_alpha(red, 0.35));
            p.setPen(QPen(with_alpha(red, 0.45), 1.2));
            p.setBrush(g);
            p.drawPath(f);
        }
    }
}

// Paints from the back: sky, stars, the theme's motif with its land or water, then grain. How many
// random values are used depends on the theme.
QImage background(const Theme& t, std::mt19937& rng) {
    const int W = 1280, H = 720;
    // No alpha channel is needed, since the sky covers the whole picture.
    QImage img(W, H, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient sky(0, 0, 0, H);
    sky.setColorAt(0.0, t.sky_top);
    sky.setColorAt(0.62, t.sky_low);
    sky.setColorAt(1.0, mix(t.sky_low, QColor(0, 0, 0), 0.5));
    p.fillRect(img.rect(), sky);
    // Faint stars of gold dust.
    std::uniform_real_distribution<double> u(0, 1);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 220; ++i) {
        p.setBrush(with_alpha(mix(t.ink, Qt::white, 0.5), 0.15 + 0.45 * u(rng)));
        // The product of two random values leans towards zero, so most stars stay near the
        // smallest radius of 0.6 px.
        const double r = 0.6 + 1.4 * u(rng) * u(rng);
        p.drawEllipse(QPointF(W * u(rng), H * 0.6 * u(rng)), r, r);
    }
    const std::string key = t.key;
    const QPointF sun_at(W * 0.64, H * 0.34);
    if (key == "sanjindao") {
        // The rays begin 40 px from the centre, under the disc of 79 px drawn next, which hides
        // their blunt bases.
        rays(p, sun_at, 28, 40, W * 0.9, t.ink, 1.6);
        sun(p, sun_at, H * 0.11, t.ink, t.accent);
        // Three gold coins standing in a row before the sun.
        for (int i = -1; i <= 1; ++i) {
            const QPointF c = sun_at + QPointF(i * H * 0.19, H * 0.2);
            QRadialGradient g(c, H * 0.06);
            g.setColorAt(0, mix(t.ink, Qt::white, 0.5));
            g.setColorAt(1, mix(t.ink, t.accent, 0.5));
            p.setBrush(g);
            p.setPen(QPen(mix(t.accent, QColor(0, 0, 0), 0.4), 3));
            p.drawEllipse(c, H * 0.055, H * 0.055);
            // The square hole is painted in a dark sky tone, not cut out, so what lies behind the
            // coin does not show through.
            p.setBrush(mix(t.sky_low, QColor(0, 0, 0), 0.3));
            p.drawRect(QRectF(c.x() - H * 0.014, c.y() - H * 0.014, H * 0.028, H * 0.028));
        }
        // The far range comes first; the nearer and darker one is painted over its foot. Both
        // together hide the lower part of the sky.
        mountains(p, W, H, rng, 0.74, 0.2, mix(t.sky_low, t.accent, 0.25), t.sky_top, 1.4);
        mountains(p, W, H, rng, 0.9, 0.18, mix(t.sky_top, t.accent, 0.1), QColor(4, 3, 6), 2.2);
    } else if (key == "jinlong") {
        sun(p, QPointF(W * 0.78, H * 0.22), H * 0.09, t.ink, t.accent);
        for (int i = 0; i < 6; ++i) {
            // Heights repeat every three clouds and sizes every two, so the row does not look
            // regular. The clouds come before the dragon, which passes in front of them.
            cloud(p, QPointF(W * (0.08 + 0.17 * i), H * (0.2 + 0.08 * (i % 3))), 42 + 10 * (i % 2),
                  with_alpha(mix(t.sky_low, t.accent, 0.3), 0.85), with_alpha(t.ink, 0.6));
        }
        dragon(p, W, H, t.ink, t.accent);
        mountains(p, W, H, rng, 0.86, 0.16, mix(t.sky_low, t.accent, 0.2), QColor(6, 2, 3), 1.8);
    } else if (key == "jinque") {
        rays(p, sun_at, 18, 60, W * 0.7, t.ink, 2.4);
        sun(p, sun_at, H * 0.1, t.ink, t.accent);
        wings(p, sun_at + QPointF(0, H * 0.02), H * 0.5, t.ink, t.accent);
        mountains(p, W, H, rng, 0.8, 0.14, mix(t.sky_low, t.accent, 0.3), t.sky_top, 1.2);
        mountains(p, W, H, rng, 0.94, 0.14, mix(t.sky_top, t.accent, 0.08), QColor(4, 2, 4), 2.6);
    } else if (key == "qingyise") {
        sun(p, QPointF(W * 0.62, H * 0.3), H * 0.1, mix(t.accent, Qt::white, 0.5), t.accent);
        mountains(p, W, H, rng, 0.58, 0.16, mix(t.sky_low, t.ink, 0.25), mix(t.sky_low, QColor(0, 0, 0), 0.3), 1.3);
        // The sea starts slightly above the mountains' base line and covers their feet.
        waves(p, W, H, rng, 0.56, mix(t.sky_low, t.accent, 0.25), mix(t.ink, Qt::white, 0.3));
    } else {  // baxian
        QColor moon = mix(t.accent, Qt::white, 0.55);
        sun(p, QPointF(W * 0.7, H * 0.24), H * 0.085, moon, t.ink);
        for (int i = 0; i < 8; ++i) {
            // Spreads eight clouds along a flat arch from 0.08 to 0.92 of a half turn. The first
            // lands at about x = 144, y = 295, the last at the mirrored x.
            const double a = PI * (0.08 + 0.84 * i / 7.0);
            cloud(p, QPointF(W * 0.5 - std::cos(a) * W * 0.4, H * 0.48 - std::sin(a) * H * 0.28), 26,
                  with_alpha(mix(t.sky_low, t.ink, 0.35), 0.9), with_alpha(t.accent, 0.75));
        }
        waves(p, W, H, rng, 0.62, mix(t.sky_low, t.ink, 0.2), mix(t.ink, Qt::white, 0.4));
    }
    // Paper grain over everything.
    for (int i = 0; i < 5000; ++i) {
        p.setPen(with_alpha(u(rng) < 0.5 ? QColor(0, 0, 0) : QColor(255, 240, 220), 0.05));
        p.drawPoint(QPointF(W * u(rng), H * u(rng)));
    }
    // Closes the painter before the picture is handed back, so nothing is still drawing on it.
    p.end();
    return img;
}

// A long soft feather, white (the burst tints nothing), its tip warm: the
// picture is twice as tall as wide.
QImage feather() {
    // Takes no generator, so changes here cannot disturb the random pictures.
    const int W = 128, H = 256;
    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath vane;
    vane.moveTo(W * 0.5, H * 0.03);
    vane.cubicTo(W * 0.95, H * 0.25, W * 0.86, H * 0.7, W * 0.52, H * 0.9);
    vane.cubicTo(W * 0.16, H * 0.7, W * 0.06, H * 0.25, W * 0.5, H * 0.03);
    QLinearGradient g(0, 0, 0, H);
    g.setColorAt(0.0, QColor(255, 236, 190, 240));
    g.setColorAt(0.5, QColor(251, 170, 90, 230));
    g.setColorAt(1.0, QColor(220, 80, 40, 120));
    p.fillPath(vane, g);
    // barbs
    p.setPen(QPen(QColor(255, 250, 235, 150), 1.2));
    // 25 pairs of barbs, each rising 0.06 H from the shaft outwards.
    for (int i = 1; i < 26; ++i) {
        const double y = H * (0.06 + 0.8 * i / 26.0);
        p.drawLine(QPointF(W * 0.5, y), QPointF(W * 0.18, y - H * 0.06));
        p.drawLine(QPointF(W * 0.5, y), QPointF(W * 0.82, y - H * 0.06));
    }
    p.setPen(QPen(QColor(255, 250, 240, 230), 3, Qt::SolidLine, Qt::RoundCap));
    // The shaft runs on to 0.98 H while the vane ends at 0.9 H, which leaves a bare quill at the
    // bottom.
    p.drawLine(QPointF(W * 0.5, H * 0.05), QPointF(W * 0.52, H * 0.98));
    p.end();
    return img;
}

// A torn flake of gold leaf with a bright crease.
QImage gold_leaf(std::mt19937& rng) {
    const int S = 64;
    QImage img(S, S, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    // x and y are each shortened by their own draw of 0.7 to 1.0, so corners also slip off their
    // even 40 degree spacing. The reach is at most 28.2 px from the centre at 32, which keeps the
    // flake inside the picture.
    std::uniform_real_distribution<double> u(0.7, 1.0);
    QPainterPath flake;
    for (int i = 0; i < 9; ++i) {
        const double a = 2 * PI * i / 9;
        const QPointF q(S / 2 + std::cos(a) * S * 0.44 * u(rng), S / 2 + std::sin(a) * S * 0.44 * u(rng));
        if (i == 0) flake.moveTo(q);
        else flake.lineTo(q);
    }
    flake.closeSubpath();
    QLinearGradient g(0, 0, S, S);
    g.setColorAt(0.0, QColor(255, 244, 200));
    g.setColorAt(0.5, QColor(236, 196, 100));
    g.setColorAt(1.0, QColor(176, 120, 40));
    p.fillPath(flake, g);
    p.setPen(QPen(QColor(255, 252, 235, 200), 2));
    p.drawLine(QPointF(S * 0.22, S * 0.7), QPointF(S * 0.78, S * 0.3));
    p.end();
    return img;
}

// The gallery's backdrops of the two win cut-ins: a self-drawn win's gold
// ripples spreading over dark ink, a discard win's arrow streak through a
// crimson dusk.
QImage gallery_backdrop(bool zimo, std::mt19937& rng) {
    // The flag picks both the colours and the motif: ripples and waves when true, an arrow over
    // mountains when false.
    const int W = 640, H = 360;
    QImage img(W, H, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor top = zimo ? QColor(0x0e, 0x09, 0x06) : QColor(0x12, 0x04, 0x07);
    const QColor low = zimo ? QColor(0x3c, 0x27, 0x0c) : QColor(0x52, 0x12, 0x14);
    const QColor ink = zimo ? QColor(0xfd, 0xd8, 0x6a) : QColor(0xfb, 0x9a, 0x7a);
    QLinearGradient sky(0, 0, 0, H);
    sky.setColorAt(0.0, top);
    sky.setColorAt(1.0, low);
    p.fillRect(img.rect(), sky);
    std::uniform_real_distribution<double> u(0, 1);
    if (zimo) {
        const QPointF c(W * 0.5, H * 0.6);
        rays(p, c, 20, 30, W * 0.7, with_alpha(ink, 0.5), 1.4);
        p.setBrush(Qt::NoBrush);
        // Rings grow from 30 to 258 in r and are flattened to look like circles on water. Alpha
        // falls from 0.75 to 0.21 and the pen from 3.0 to 1.2; by a tenth ring the alpha would be
        // negative.
        for (int i = 0; i < 7; ++i) {
            const double r = 30 + i * 38;
            p.setPen(QPen(with_alpha(ink, 0.75 - i * 0.09), 3.0 - i * 0.3));
            p.drawEllipse(c, r * 1.6, r * 0.5);
        }
        sun(p, c, H * 0.07, mix(ink, Qt::white, 0.5), ink);
        waves(p, W, H, rng, 0.8, mix(low, QColor(0, 0, 0), 0.4), with_alpha(ink, 0.7));
    } else {
        rays(p, QPointF(W * 0.82, H * 0.22), 16, 20, W * 0.6, with_alpha(ink, 0.35), 1.8);
        // the arrow: a bright shaft with its head and fletching
        const QPointF from(W * 0.06, H * 0.86), to(W * 0.8, H * 0.24);
        // Counts down so that the wide faint strokes of 17, 12 and 7 px form a glow first and the
        // bright 2 px shaft ends up on top.
        for (int k = 3; k >= 0; --k) {
            p.setPen(QPen(with_alpha(k == 0 ? mix(ink, Qt::white, 0.6) : ink, k == 0 ? 0.95 : 0.16), 2.0 + k * 5.0,
                          Qt::SolidLine, Qt::RoundCap));
            p.drawLine(from, to);
        }
        // d is the unit vector along the shaft, here about (0.90, -0.43), and n is at right angles
        // to it. Head and feathers are built from these two, so they turn with the arrow if its
        // end points move.
        const QPointF d = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
        const QPointF n(-d.y(), d.x());
        QPolygonF head;
        head << to + d * 26 << to + n * 10 << to - n * 10;
        p.setPen(Qt::NoPen);
        p.setBrush(mix(ink, Qt::white, 0.5));
        p.drawPolygon(head);
        for (int f = 0; f < 3; ++f) {
            // Feathers start 14, 26 and 38 px up the shaft and sweep 16 px back and 14 px out on
            // either side.
            const QPointF b = from + d * (14.0 + f * 12.0);
            p.setPen(QPen(with_alpha(ink, 0.8), 2));
            p.drawLine(b, b - d * 16 + n * 14);
            p.drawLine(b, b - d * 16 - n * 14);
        }
        mountains(p, W, H, rng, 0.88, 0.16, mix(low, ink, 0.15), QColor(6, 2, 3), 1.6);
    }
    for (int i = 0; i < 2000; ++i) {
        p.setPen(with_alpha(u(rng) < 0.5 ? QColor(0, 0, 0) : QColor(255, 240, 220), 0.05));
        p.drawPoint(QPointF(W * u(rng), H * u(rng)));
    }
    p.end();
    return img;
}

// Creates the folders on the way. A failed mkpath is not reported by itself but shows up as a
// failed save, as does a format Qt has no writer for. Quality -1 means Qt's default.
bool save_as(const QImage& img, const QString& root, const QString& rel, const char* format, int quality = -1) {
    const QString path = root + QLatin1Char('/') + rel;
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!img.save(path, format, quality)) {
        QTextStream(stderr) << "[gen_vfx_art] cannot write " << path << " (" << format << ")\n";
        return false;
    }
    return true;
}

}  // namespace

// Writes the whole set below root and returns false if any picture could not be saved. A failure
// does not stop the remaining ones.
bool draw_cinematic_art(const QString& root) {
    // The fixed seed makes runs repeatable. This generator serves the backgrounds and then the
    // gold flake, so one extra draw in any background changes everything drawn from it afterwards.
    std::mt19937 rng(2113);
    bool ok = true;
    for (const Theme& t : THEMES) {
        // The call stands to the left of && ok on purpose: the other way round, one failure would
        // skip the pictures after it.
        ok = save_as(background(t, rng), root, QStringLiteral("assets/art/cutscene/bg_%1.webp").arg(QLatin1String(t.key)),
                     "WEBP", 86) &&
             ok;
    }
    std::mt19937 gallery_rng(3301);  // its own: the sprites below keep their draws
    ok = save_as(gallery_backdrop(true, gallery_rng), root, QStringLiteral("assets/vfx/gallery/bg_zimo.webp"), "WEBP",
                 86) &&
         ok;
    ok = save_as(gallery_backdrop(false, gallery_rng), root, QStringLiteral("assets/vfx/gallery/bg_ronghe.webp"), "WEBP", 86) &&
         ok;
    ok = save_as(feather(), root, QStringLiteral("assets/vfx/phoenix_feather.png"), "PNG") && ok;
    // Continues the first generator from where the last background left it, so this line depends
    // on the loop above having run.
    ok = save_as(gold_leaf(rng), root, QStringLiteral("assets/vfx/gold_leaf_flake.png"), "PNG") && ok;
    return ok;
}

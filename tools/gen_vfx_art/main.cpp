// gen_vfx_art <output root> [<font folder>]
//
// Draws the ceremony art into <output root>/assets/...: the ink-brush
// banner (a dry horizontal stroke in white, which the banner tints), the
// ink splash behind a call card (white too), one calligraphy picture per
// glyph key, and a brush-drawn half figure of each character for the win
// cut-in (assets/art/cutin/<id>.png, see cutin_figures.cpp). Glyphs that keep their own colours are
// gold with an ink rim and a soft shadow; the others are white with a grey
// rim, so a multiply tint colours them. The brush face is the packaged
// calligraphy font when the font folder has it (Ma Shan Zheng), else the
// installed LXGW WenKai, else the serif. Deterministic: the same build draws
// the same pixels. Run at build time under the offscreen platform.
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <random>

#include "cinematic_art.h"
#include "cutin_figures.h"

namespace {

QTextStream& err() {
    static QTextStream s(stderr);
    return s;
}

struct Glyph {
    const char* key;
    const char* text;
    bool full_art;
};

// The keys the ceremonies look up, with the characters each shows.
const Glyph GLYPHS[] = {
    {"zimo", "自摸", true},        {"ronghe", "荣和", true},     {"qiangjin", "抢金", true},
    {"tianhu", "天胡", true},      {"jinlong", "金龙", true},    {"jinque", "金雀", true},
    {"sanjindao", "三金倒", true}, {"qingyise", "清一色", true}, {"baxian", "八仙过海", true},
    {"chi", "吃", true},           {"peng", "碰", true},         {"kong", "杠", true},
    {"hu", "胡", true},            {"lianzhuang", "连庄", false}, {"huanzhuang", "换庄", false},
    {"liuju", "流局", false},      {"guo", "过", true},
};

QFont brush_font(const QString& font_dir) {
    const QString packaged = font_dir + QStringLiteral("/MaShanZheng-Regular.ttf");
    if (QFileInfo::exists(packaged)) {
        const int id = QFontDatabase::addApplicationFont(packaged);
        const QStringList fams = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        if (!fams.isEmpty()) return QFont(fams.first());
    }
    for (const char* family : {"LXGW WenKai", "Noto Serif CJK SC"}) {
        if (QFontDatabase::families().contains(QLatin1String(family))) {
            QFont f{QString::fromLatin1(family)};
            f.setWeight(QFont::Bold);
            return f;
        }
    }
    err() << "[gen_vfx_art] no CJK brush font installed; using the default font\n";
    err().flush();
    return QFont();
}

bool save(const QImage& img, const QString& root, const QString& rel) {
    const QString path = root + QLatin1Char('/') + rel;
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!img.save(path, "PNG")) {
        err() << "[gen_vfx_art] cannot write " << path << "\n";
        return false;
    }
    return true;
}

// A dry brush stroke across the picture: many bristle lines whose ink thins
// toward ragged, tapering ends.
QImage banner(std::mt19937& rng) {
    const int W = 1200, H = 420;
    QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const double cy = H * 0.5, half = H * 0.36;
    const int bristles = 260;
    for (int b = 0; b < bristles; ++b) {
        const double t = (b + 0.5) / bristles;       // across the stroke
        const double off = (t - 0.5) * 2.0 * half;   // from the centre line
        const double edge = std::abs(t - 0.5) * 2.0;  // 0 centre, 1 rim
        // Where this bristle starts and runs out: the rim ones shorter.
        const double x0 = W * (0.02 + 0.07 * u(rng) + 0.05 * edge * edge);
        const double x1 = W * (0.98 - 0.09 * u(rng) - 0.06 * edge * edge);
        const double alpha = (0.55 + 0.4 * u(rng)) * (1.0 - 0.55 * std::pow(edge, 3.0));
        const double width = 1.6 + 2.6 * u(rng);
        QPainterPath path;
        const int segs = 48;
        for (int i = 0; i <= segs; ++i) {
            const double s = double(i) / segs;
            const double x = x0 + (x1 - x0) * s;
            // A gentle rise and fall like a hand-drawn sweep.
            const double y = cy + off * (0.86 + 0.14 * std::sin(s * 3.14159)) - 10.0 * std::sin(s * 3.14159 * 0.9) +
                             (u(rng) - 0.5) * 1.2;
            if (i == 0) path.moveTo(x, y);
            else path.lineTo(x, y);
        }
        QColor c(255, 255, 255);
        c.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
        p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(path);
    }
    // Dry gaps: streaks where the brush ran short of ink.
    p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    for (int i = 0; i < 70; ++i) {
        const double y = cy + (u(rng) - 0.5) * 2.0 * half * 0.95;
        const double x = W * (0.35 + 0.6 * u(rng));
        const double len = W * (0.05 + 0.25 * u(rng));
        QColor c(0, 0, 0);
        c.setAlphaF(float(0.25 + 0.5 * u(rng)));
        p.setPen(QPen(c, 1.0 + 2.0 * u(rng), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(x, y), QPointF(std::min(W - 4.0, x + len), y + (u(rng) - 0.5) * 4));
    }
    p.end();
    return img;
}

// A burst of ink: a ragged blot, flung droplets and a few streaks, white on
// transparent, densest in the middle.
QImage ink_splash(std::mt19937& rng) {
    const int S = 512;
    QImage img(S, S, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const QPointF c(S * 0.5, S * 0.5);
    // The blot: a closed outline whose radius wobbles on several scales.
    QPainterPath blot;
    const int n = 180;
    const double ph1 = u(rng) * 6.28, ph2 = u(rng) * 6.28;
    for (int i = 0; i <= n; ++i) {
        const double a = 6.28318 * i / n;
        const double r = S * (0.26 + 0.035 * std::sin(a * 5 + ph1) + 0.02 * std::sin(a * 11 + ph2) +
                              0.012 * (u(rng) - 0.5));
        const QPointF q = c + QPointF(std::cos(a) * r * 1.08, std::sin(a) * r * 0.92);
        if (i == 0) blot.moveTo(q);
        else blot.lineTo(q);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 235));
    p.drawPath(blot);
    // Spikes flung outward, each a thin tapering wedge ending in a drop.
    for (int i = 0; i < 26; ++i) {
        const double a = 6.28318 * u(rng);
        const double r0 = S * 0.22, r1 = S * (0.3 + 0.17 * u(rng));
        const double w = S * (0.008 + 0.018 * u(rng));
        const QPointF dir(std::cos(a), std::sin(a) * 0.9), nrm(-dir.y(), dir.x());
        QPainterPath spike;
        spike.moveTo(c + dir * r0 + nrm * w);
        spike.lineTo(c + dir * r1);
        spike.lineTo(c + dir * r0 - nrm * w);
        spike.closeSubpath();
        p.setBrush(QColor(255, 255, 255, 220));
        p.drawPath(spike);
        const double dr = S * (0.006 + 0.014 * u(rng));
        p.drawEllipse(c + dir * (r1 + dr * 1.5), dr, dr);
    }
    // Loose droplets further out, fainter.
    for (int i = 0; i < 60; ++i) {
        const double a = 6.28318 * u(rng);
        const double r = S * (0.3 + 0.18 * std::sqrt(u(rng)));
        const double dr = S * (0.003 + 0.01 * u(rng) * u(rng));
        p.setBrush(QColor(255, 255, 255, int(120 + 110 * u(rng))));
        p.drawEllipse(c + QPointF(std::cos(a) * r, std::sin(a) * r * 0.9), dr, dr);
    }
    // A paler wash inside the blot so the centre reads as wet ink.
    QRadialGradient wet(c, S * 0.26);
    wet.setColorAt(0.0, QColor(255, 255, 255, 40));
    wet.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    p.setBrush(wet);
    p.drawEllipse(c, S * 0.26, S * 0.26);
    p.end();
    return img;
}

QImage glyph(const Glyph& g, const QFont& base) {
    const QString text = QString::fromUtf8(g.text);
    QFont f = base;
    f.setPixelSize(340);
    f.setStyleStrategy(QFont::PreferAntialias);
    QPainterPath path;
    path.addText(0, 0, f, text);
    const QRectF r = path.boundingRect();
    const double pad = 40;
    QImage img(int(std::ceil(r.width() + 2 * pad)), int(std::ceil(r.height() + 2 * pad)),
               QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    path.translate(-r.left() + pad, -r.top() + pad);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (g.full_art) {
        // Soft shadow, ink rim, then the gold body with a light top.
        p.save();
        p.translate(6, 10);
        p.setPen(QPen(QColor(10, 6, 4, 110), 30, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(QColor(10, 6, 4, 110));
        p.drawPath(path);
        p.restore();
        p.setPen(QPen(QColor(22, 10, 8), 18, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(QColor(22, 10, 8));
        p.drawPath(path);
        QLinearGradient gold(0, pad, 0, img.height() - pad);
        gold.setColorAt(0.0, QColor(0xFF, 0xF3, 0xCC));
        gold.setColorAt(0.45, QColor(0xE8, 0xC4, 0x6E));
        gold.setColorAt(1.0, QColor(0xA8, 0x78, 0x2A));
        p.setPen(QPen(QColor(0xF6, 0xE2, 0xA8), 2));
        p.setBrush(gold);
        p.drawPath(path);
    } else {
        p.setPen(QPen(QColor(70, 70, 70), 14, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(QColor(70, 70, 70));
        p.drawPath(path);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawPath(path);
    }
    p.end();
    return img;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        err() << "usage: gen_vfx_art <output root> [<font folder>]\n";
        return 2;
    }
    QGuiApplication app(argc, argv);
    const QString root = QString::fromLocal8Bit(argv[1]);
    const QString fonts = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    std::mt19937 rng(1907);
    bool ok = save(banner(rng), root, QStringLiteral("assets/vfx/ink_brush_banner.png"));
    ok = save(ink_splash(rng), root, QStringLiteral("assets/vfx/ink_splash.png")) && ok;
    for (const char* id : {"linqing", "shenwan", "chenbo", "luming"}) {
        ok = save(cutin_figure(QLatin1String(id)), root,
                  QStringLiteral("assets/art/cutin/%1.png").arg(QLatin1String(id))) &&
             ok;
    }
    const QFont face = brush_font(fonts);
    for (const Glyph& g : GLYPHS) {
        ok = save(glyph(g, face), root, QStringLiteral("assets/vfx/calligraphy/%1.png").arg(QLatin1String(g.key))) &&
             ok;
    }
    ok = draw_cinematic_art(root) && ok;
    return ok ? 0 : 1;
}

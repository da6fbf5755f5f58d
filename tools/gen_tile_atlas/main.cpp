// gen_tile_atlas <output root> [<font folder>]
//
// Draws the tile art into <output root>/assets/...: the 2048 x 2048 tile
// atlas (albedo, normal, roughness; 8 columns of 256 x 340 cells holding the
// 42 kinds in atlas order), the tile-back medallion, the gold seal, the
// contact shadow and the particle sprites. Run at build time under the
// offscreen platform; the glyphs come from the packaged fonts of the font
// folder when it has them (Noto Serif SC, Ma Shan Zheng), else from the
// installed CJK fonts.
//
// Albedo: RGB is the engraving composited over the tile ivory, alpha the
// engraving's coverage, so a shader can put the ink on any face colour and
// filtered edges never fringe dark.
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <cmath>
#include <vector>

#include "fuzhou_evaluator.h"
#include "sprite_painter.h"
#include "tile_face_painter.h"

using namespace tileart;

namespace {

QTextStream& err() {
    static QTextStream s(stderr);
    return s;
}

// First installed family of the list, else the application default font.
QFont pick_font(const QStringList& families, int weight) {
    const QStringList installed = QFontDatabase::families();
    for (const QString& f : families) {
        if (installed.contains(f)) {
            QFont font(f);
            font.setWeight(QFont::Weight(weight));
            font.setStyleStrategy(QFont::PreferAntialias);
            return font;
        }
    }
    err() << "[gen_tile_atlas] none of " << families.join(", ") << " is installed; using the default font\n";
    err().flush();
    QFont font;
    font.setWeight(QFont::Weight(weight));
    return font;
}

bool save(const QImage& img, const QString& root, const QString& rel) {
    const QString path = root + QLatin1Char('/') + rel;
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!img.save(path, "PNG")) {
        err() << "[gen_tile_atlas] cannot write " << path << "\n";
        return false;
    }
    return true;
}

struct AtlasImages {
    QImage albedo, normal, roughness;
};

AtlasImages build_atlas(const FaceFonts& fonts) {
    QImage ink(ATLAS_SIZE, ATLAS_SIZE, QImage::Format_ARGB32_Premultiplied);
    ink.fill(Qt::transparent);
    {
        QPainter p(&ink);
        const TileFacePainter painter(fonts);
        for (int i = 0; i < int(FuzhouEvaluator::ALL_KINDS_ATLAS.size()); ++i) {
            const QString kind = QString::fromStdString(FuzhouEvaluator::ALL_KINDS_ATLAS[i]);
            const QPointF origin((i % ATLAS_COLUMNS) * CELL_W, (i / ATLAS_COLUMNS) * CELL_H);
            painter.paint(p, origin, kind);
        }
    }
    const int w = ATLAS_SIZE, h = ATLAS_SIZE;
    // coverage and a softened height field (the engraving is cut in)
    std::vector<float> cov(size_t(w) * h), height(size_t(w) * h), tmp(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(ink.constScanLine(y));
        for (int x = 0; x < w; ++x) cov[size_t(y) * w + x] = qAlpha(row[x]) / 255.0f;
    }
    const int r = 2;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float s = 0;
            for (int k = -r; k <= r; ++k) s += cov[size_t(y) * w + std::clamp(x + k, 0, w - 1)];
            tmp[size_t(y) * w + x] = s / (2 * r + 1);
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float s = 0;
            for (int k = -r; k <= r; ++k) s += tmp[size_t(std::clamp(y + k, 0, h - 1)) * w + x];
            height[size_t(y) * w + x] = -s / (2 * r + 1);
        }

    AtlasImages out;
    out.albedo = QImage(w, h, QImage::Format_ARGB32);
    out.normal = QImage(w, h, QImage::Format_RGB32);
    out.roughness = QImage(w, h, QImage::Format_RGB32);
    const float iv[3] = {float(IVORY.red()), float(IVORY.green()), float(IVORY.blue())};
    const float strength = 2.2f;
    for (int y = 0; y < h; ++y) {
        const QRgb* src = reinterpret_cast<const QRgb*>(ink.constScanLine(y));
        QRgb* alb = reinterpret_cast<QRgb*>(out.albedo.scanLine(y));
        QRgb* nrm = reinterpret_cast<QRgb*>(out.normal.scanLine(y));
        QRgb* rgh = reinterpret_cast<QRgb*>(out.roughness.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const QRgb px = src[x];
            const int a = qAlpha(px);
            // premultiplied ink over ivory
            const float fa = a / 255.0f;
            const int cr = int(std::lround(qRed(px) + iv[0] * (1 - fa)));
            const int cg = int(std::lround(qGreen(px) + iv[1] * (1 - fa)));
            const int cb = int(std::lround(qBlue(px) + iv[2] * (1 - fa)));
            alb[x] = qRgba(std::clamp(cr, 0, 255), std::clamp(cg, 0, 255), std::clamp(cb, 0, 255), a);

            const auto H = [&](int xx, int yy) {
                return height[size_t(std::clamp(yy, 0, h - 1)) * w + std::clamp(xx, 0, w - 1)];
            };
            // tangent space: +x right, +y up the image (v grows downward)
            const float dx = (H(x + 1, y) - H(x - 1, y)) * 0.5f * strength;
            const float dy = (H(x, y - 1) - H(x, y + 1)) * 0.5f * strength;
            float nx = -dx, ny = -dy, nz = 1.0f;
            const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
            nx /= len, ny /= len, nz /= len;
            nrm[x] = qRgb(int(std::lround((nx * 0.5f + 0.5f) * 255)), int(std::lround((ny * 0.5f + 0.5f) * 255)),
                          int(std::lround((nz * 0.5f + 0.5f) * 255)));

            // glazed porcelain is glossy; the paint in the cuts is a little duller
            const int rv = int(std::lround((0.2f + 0.26f * cov[size_t(y) * w + x]) * 255));
            rgh[x] = qRgb(rv, rv, rv);
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        err() << "usage: gen_tile_atlas <output root> [<font folder>]\n";
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    if (argc >= 3) {
        const QDir fonts_dir(QString::fromLocal8Bit(argv[2]));
        for (const QFileInfo& fi : fonts_dir.entryInfoList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files))
            QFontDatabase::addApplicationFont(fi.absoluteFilePath());
    }

    FaceFonts fonts;
    fonts.serif = pick_font({QStringLiteral("Noto Serif SC"), QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Serif CJK"),
                             QStringLiteral("Noto Sans CJK SC")},
                            QFont::Bold);
    fonts.calligraphy = pick_font({QStringLiteral("Ma Shan Zheng"), QStringLiteral("LXGW WenKai"),
                                   QStringLiteral("Noto Serif CJK SC")},
                                  QFont::Bold);

    const AtlasImages atlas = build_atlas(fonts);
    bool ok = true;
    ok &= save(atlas.albedo, root, QStringLiteral("assets/tiles/tile_atlas_albedo.png"));
    ok &= save(atlas.normal, root, QStringLiteral("assets/tiles/tile_atlas_normal.png"));
    ok &= save(atlas.roughness, root, QStringLiteral("assets/tiles/tile_atlas_roughness.png"));
    ok &= save(paint_back_medallion(), root, QStringLiteral("assets/textures/tile_back_medallion.png"));
    ok &= save(paint_gold_seal(fonts.serif), root, QStringLiteral("assets/textures/gold_tile_seal.png"));
    ok &= save(paint_contact_shadow(), root, QStringLiteral("assets/textures/tile_contact_shadow.png"));
    ok &= save(paint_soft_oval_shadow(), root, QStringLiteral("assets/textures/tile_shadow.png"));
    ok &= save(paint_gold_bokeh(), root, QStringLiteral("assets/textures/gold_bokeh.png"));
    ok &= save(paint_sakura_petal(), root, QStringLiteral("assets/textures/sakura_petal.png"));
    ok &= save(paint_ember_glow(), root, QStringLiteral("assets/vfx/ember_glow_soft.png"));
    return ok ? 0 : 1;
}

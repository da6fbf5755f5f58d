#include "table_texture_painter.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tabletex {
namespace {

constexpr double PI = 3.14159265358979323846;

// Value noise on an integer lattice that repeats every (px, py) cells, so a
// picture sampled over whole periods tiles.
double lattice(int ix, int iy, int px, int py, std::uint32_t seed) {
    ix = ((ix % px) + px) % px;
    iy = ((iy % py) + py) % py;
    std::uint32_t h = std::uint32_t(ix) * 374761393u + std::uint32_t(iy) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return double(h & 0xFFFFFF) / double(0xFFFFFF);
}

double smooth5(double t) { return t * t * t * (t * (t * 6 - 15) + 10); }

// Noise at (x, y) in cells; periods in cells.
double noise(double x, double y, int px, int py, std::uint32_t seed) {
    const double fx = std::floor(x), fy = std::floor(y);
    const int ix = int(fx), iy = int(fy);
    const double tx = smooth5(x - fx), ty = smooth5(y - fy);
    const double a = lattice(ix, iy, px, py, seed), b = lattice(ix + 1, iy, px, py, seed);
    const double c = lattice(ix, iy + 1, px, py, seed), d = lattice(ix + 1, iy + 1, px, py, seed);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Fractal noise of u, v in [0, 1) with base periods (px, py): each octave
// doubles the periods, so every octave tiles over the unit square.
double fbm(double u, double v, int px, int py, int octaves, std::uint32_t seed) {
    double sum = 0, amp = 0.5, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * noise(u * px, v * py, px, py, seed + std::uint32_t(o) * 101u);
        norm += amp;
        amp *= 0.5;
        px *= 2;
        py *= 2;
    }
    return sum / norm;
}

// A tangent-space normal map from a height field that wraps at its edges.
QImage normals_from_height(const std::vector<double>& h, int size, double strength) {
    QImage img(size, size, QImage::Format_RGB32);
    const auto at = [&](int x, int y) { return h[size_t(((y + size) % size) * size + ((x + size) % size))]; };
    for (int y = 0; y < size; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < size; ++x) {
            const double dx = (at(x + 1, y) - at(x - 1, y)) * 0.5 * strength;
            const double dy = (at(x, y + 1) - at(x, y - 1)) * 0.5 * strength;
            double nx = -dx, ny = dy, nz = 1.0;  // picture y runs down, tangent-space y up
            const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
            nx /= len, ny /= len, nz /= len;
            const auto enc = [](double c) { return std::clamp(int(std::lround((c * 0.5 + 0.5) * 255.0)), 0, 255); };
            line[x] = qRgb(enc(nx), enc(ny), enc(nz));
        }
    }
    return img;
}

int to8(double v) { return std::clamp(int(std::lround(v * 255.0)), 0, 255); }

}  // namespace

QImage felt_weave_normal(int size) {
    // A 2/2 twill of 48 threads per picture: each crossing shows the warp
    // (along x) or the weft (along y) on top, shifted by one thread per row
    // so the floats run diagonally; fibre noise roughens the threads.
    constexpr int THREADS = 48;
    std::vector<double> h(size_t(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double u = (x + 0.5) / size, v = (y + 0.5) / size;
            const double a = u * THREADS, b = v * THREADS;
            const int ia = int(std::floor(a)), ib = int(std::floor(b));
            const double fa = a - ia, fb = b - ib;
            const bool warp_on_top = ((ia + ib) & 3) < 2;
            const double across = warp_on_top ? fb : fa;  // position across the upper thread
            const double along = warp_on_top ? fa : fb;
            const double profile = std::pow(std::sin(PI * across), 0.6);
            const double crest = 0.75 + 0.25 * std::sin(PI * along);
            const double fibre = fbm(u, v, 64, 64, 3, 7);
            h[size_t(y) * size + x] = 0.55 * profile * crest + 0.45 * fibre;
        }
    return normals_from_height(h, size, 2.2);
}

QImage cloth_ornament(int size) {
    // A diagonal lattice (4 cells per picture) with a quatrefoil at every
    // crossing and a small lozenge in every cell. Every shape is drawn at its
    // eight wrapped copies too, so whatever crosses an edge comes back at the
    // opposite one.
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double cell = size / 4.0;
    const QColor ink(255, 255, 255);

    QPainterPath lattice;
    for (int k = -8; k <= 8; ++k) {
        const double c = k * cell;
        lattice.moveTo(c - size, -size);
        lattice.lineTo(c + 2 * size, 2 * size);  // x - y = c
        lattice.moveTo(c + size, -size);
        lattice.lineTo(c - 2 * size, 2 * size);  // x + y = c + ... (slope -1)
    }
    QPen line(ink, size / 170.0);
    line.setCapStyle(Qt::FlatCap);

    QPainterPath flower;  // quatrefoil round the origin
    const double r = cell * 0.16;
    for (int i = 0; i < 4; ++i) {
        const double ang = i * PI / 2;
        flower.addEllipse(QPointF(std::cos(ang) * r, std::sin(ang) * r), r * 0.85, r * 0.85);
    }
    flower.setFillRule(Qt::WindingFill);
    QPainterPath heart;
    heart.addEllipse(QPointF(0, 0), r * 0.42, r * 0.42);
    QPainterPath lozenge;
    const double l = cell * 0.09;
    lozenge.moveTo(0, -l);
    lozenge.lineTo(l * 0.6, 0);
    lozenge.lineTo(0, l);
    lozenge.lineTo(-l * 0.6, 0);
    lozenge.closeSubpath();

    for (int oy = -1; oy <= 1; ++oy)
        for (int ox = -1; ox <= 1; ++ox) {
            p.save();
            p.translate(ox * size, oy * size);
            p.setPen(line);
            p.setBrush(Qt::NoBrush);
            p.drawPath(lattice);
            for (int j = 0; j <= 8; ++j)
                for (int i = 0; i <= 8; ++i) {
                    const QPointF at(i * cell / 2, j * cell / 2);
                    p.save();
                    p.translate(at);
                    if (((i + j) & 1) == 0) {  // a crossing of the lattice
                        p.setPen(Qt::NoPen);
                        p.setBrush(ink);
                        p.drawPath(flower);
                        p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
                        p.drawPath(heart);
                        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
                        p.setBrush(QColor(255, 255, 255, 150));
                        p.drawEllipse(QPointF(0, 0), r * 0.2, r * 0.2);
                    } else {  // the middle of a cell
                        p.setPen(Qt::NoPen);
                        p.setBrush(QColor(255, 255, 255, 170));
                        p.drawPath(lozenge);
                    }
                    p.restore();
                }
            p.restore();
        }
    p.end();
    return img;
}

WoodMaps mahogany(int size) {
    // Grain along x: rings are bands of a warped coordinate across y, pores
    // fine streaks stretched along x. Every noise runs over whole periods.
    std::vector<double> height(size_t(size) * size);
    QImage albedo(size, size, QImage::Format_RGB32);
    QImage rough(size, size, QImage::Format_RGB32);
    const double light[3] = {0.53, 0.34, 0.24};
    const double dark[3] = {0.29, 0.16, 0.10};
    for (int y = 0; y < size; ++y) {
        auto* a = reinterpret_cast<QRgb*>(albedo.scanLine(y));
        auto* r = reinterpret_cast<QRgb*>(rough.scanLine(y));
        for (int x = 0; x < size; ++x) {
            const double u = (x + 0.5) / size, v = (y + 0.5) / size;
            const double warp = fbm(u, v, 2, 3, 4, 11) - 0.5;
            const double g = v * 9.0 + warp * 2.6;  // 9 ring bands per picture across y
            const double band = 0.5 + 0.5 * std::cos(2 * PI * g);
            const double ring = std::pow(band, 3.0);
            const double pores = std::pow(fbm(u, v, 6, 96, 2, 23), 3.0) * 1.8;
            const double figure = fbm(u, v, 4, 8, 3, 31);
            const double t = std::clamp(0.25 + 0.55 * ring + 0.35 * (figure - 0.5) + 0.35 * pores, 0.0, 1.0);
            a[x] = qRgb(to8(light[0] + (dark[0] - light[0]) * t), to8(light[1] + (dark[1] - light[1]) * t),
                        to8(light[2] + (dark[2] - light[2]) * t));
            // The materials multiply their roughness by this: polished grain
            // keeps most of it, open pores all.
            const double rv = std::clamp(0.8 + 0.2 * pores + 0.06 * ring, 0.0, 1.0);
            r[x] = qRgb(to8(rv), to8(rv), to8(rv));
            height[size_t(y) * size + x] = -0.8 * pores - 0.25 * ring;
        }
    }
    return {albedo, rough, normals_from_height(height, size, 3.0)};
}

}  // namespace tabletex

/*
 * Builds the tile meshes, their textures and materials, and the atlas picture that the 2D cards
 * crop. A mesh starts as loose triangle corners from rounded outlines, gets tangents on its ivory
 * part, is turned upright if needed, and is then welded into an indexed SceneGeometry. The get_
 * methods and create_gold_seal_material hand out shared objects from static caches, while the
 * make_, copy_ and other create_ methods return new ones. Code that fills a cache calls
 * register_clearer first, so that the cache is emptied at the end of the run or when a window
 * closes.
 */
#include "tile_mesh_factory.h"

#include <QHash>
#include <QQuickItem>
#include <QUrl>
#include <QtMath>

#include <cmath>

#include "app_config.h"
#include "fuzhou_evaluator.h"
#include "resource_locator.h"
#include "scene_factory.h"
#include "scene_window.h"
#include "tile_card_item.h"

const QString TileMeshFactory::ATLAS_ALBEDO_PATH = QStringLiteral("assets/tiles/tile_atlas_albedo.png");
const QString TileMeshFactory::ATLAS_NORMAL_PATH = QStringLiteral("assets/tiles/tile_atlas_normal.png");
const QString TileMeshFactory::ATLAS_ROUGHNESS_PATH = QStringLiteral("assets/tiles/tile_atlas_roughness.png");
const QString TileMeshFactory::MEDALLION_PATH = QStringLiteral("assets/textures/tile_back_medallion.png");
const QString TileMeshFactory::GOLD_SEAL_PATH = QStringLiteral("assets/textures/gold_tile_seal.png");
// A base name without extension: create_porcelain_material appends "_instanced.qml" or ".qml" to
// it.
const QString TileMeshFactory::PORCELAIN_SHADER = QStringLiteral("shaders/tile_porcelain_pbr");

// A QPointer turns null when its object is deleted elsewhere, so the getters' null test also
// catches a destroyed mesh and builds it again.
QPointer<SceneGeometry> TileMeshFactory::_flat_mesh;
QPointer<SceneGeometry> TileMeshFactory::_standing_mesh;
QPointer<SceneGeometry> TileMeshFactory::_hand_mesh;
TileAtlasTextures TileMeshFactory::_atlas;
QPointer<QObject> TileMeshFactory::_atlas_albedo_guard;
QPointer<QObject> TileMeshFactory::_seal_material;
QImage TileMeshFactory::_atlas_image;

namespace {

// A mipmapped, linearly filtered texture on a resource file; null when the
// file is missing.
QObject* make_texture(const QString& path) {
    // The texture comes back without a parent; the functions that call this one set its owner.
    const QUrl url = ResourceLocator::url(path);
    if (url.isEmpty()) return nullptr;
    static const QByteArray decl = "import QtQuick3D\n"
                                   "Texture { generateMipmaps: true; mipFilter: Texture.Linear;"
                                   " minFilter: Texture.Linear; magFilter: Texture.Linear }\n";
    return SceneFactory::create_from_qml(decl, nullptr, {{QStringLiteral("source"), url}});
}

// The cosine of 45 degrees. A bevel normal takes this share of the outline normal and the same
// share up or down, so its length stays 1 (0.5 + 0.5). This is a shading choice: the bevel itself
// goes in by e over a height of 0.7 e.
const double BEVEL_N = 0.7071;

// The settings service empties the static builders' caches when the run
// ends; announce ours the first time one is filled. The meshes, textures and
// seal material draw only in the window that first showed them, so a closed
// window takes them out of the caches too.
void register_clearer() {
    // Stays true after the caches are cleared, so filling them again does not register a second
    // time.
    static bool done = false;
    if (done) return;
    done = true;
    AppConfig::register_cache_clearer(QStringLiteral("TileMeshFactory"), [] { TileMeshFactory::clear_caches(); });
    SceneWindow::on_window_destroyed(QStringLiteral("TileMeshFactory"), [] { TileMeshFactory::clear_caches(); });
}

}  // namespace

// ------------------------------------------------------------------ outlines

std::vector<TileMeshFactory::OutlinePoint> TileMeshFactory::rounded_ring_2d_with_normals(double a, double b,
                                                                                        double r, int s) {
    // a and b are half extents. The limit keeps every arc centre at least 0.55 of the way out, so
    // the outline never folds over itself: with a = b = 0.2 and r = 0.1 the radius becomes 0.09.
    const double c = std::min({r, 0.45 * a, 0.45 * b});
    struct Arc {
        double cx, cz, a0;
    };
    // angles measured from +x toward +z
    const Arc arcs[4] = {{-(a - c), -(b - c), 180.0}, {a - c, -(b - c), 270.0}, {a - c, b - c, 0.0},
                         {-(a - c), b - c, 90.0}};
    std::vector<OutlinePoint> pts;
    pts.reserve(size_t(4 * (s + 1)));
    for (const Arc& arc : arcs) {
        // Both ends of an arc are included, so s must be at least 1 and the outline has 4 * (s +
        // 1) points. The last point of one arc and the first of the next have the same normal,
        // which makes the straight edge between them shade flat. Outlines with equal s match point
        // by point, whatever their size, and append_beveled_slab relies on that.
        for (int k = 0; k <= s; ++k) {
            const double th = qDegreesToRadians(arc.a0 + 90.0 * k / s);
            const double cs = std::cos(th), sn = std::sin(th);
            pts.push_back({arc.cx + c * cs, arc.cz + c * sn, cs, sn});
        }
    }
    return pts;
}

void TileMeshFactory::append_beveled_slab(TileSurface& out, double w, double h, double d, double y0, double e,
                                          bool mark_face, bool bevel_bottom) {
    // The slab spans y0 to y0 + h and has its bevel on one rim only: the top one, or the bottom
    // one with bevel_bottom. The outline at the bevelled rim is drawn in by e, and the opposite
    // rim keeps the full size.
    const double hw = w / 2, hd = d / 2, y1 = y0 + h;
    // The drawn-in outline gets a smaller corner radius to go with its smaller size, with a floor
    // so the corner stays round.
    const double inset_r = std::max(0.022, CORNER_R - 0.6 * e);
    const double full_r = std::max(0.022, CORNER_R);
    const double top_hw = bevel_bottom ? hw : hw - e;
    const double top_hd = bevel_bottom ? hd : hd - e;
    const double bot_hw = bevel_bottom ? hw - e : hw;
    const double bot_hd = bevel_bottom ? hd - e : hd;
    const auto top = rounded_ring_2d_with_normals(top_hw, top_hd, bevel_bottom ? full_r : inset_r);
    const auto outer = rounded_ring_2d_with_normals(hw, hd, CORNER_R);
    const auto bottom = rounded_ring_2d_with_normals(bot_hw, bot_hd, bevel_bottom ? inset_r : full_r);
    // The height where the straight wall meets the bevel. For y0 = 0, h = 0.1 and e = 0.01 that is
    // 0.093 with a top bevel and 0.007 with a bottom one.
    const double skirt = bevel_bottom ? y0 + 0.7 * e : y1 - 0.7 * e;
    // Used as the count for all three outlines, so they must be made with the same number of arc
    // steps.
    const size_t n = top.size();

    const auto P = [](const OutlinePoint& o, double y) { return QVector3D(float(o.x), float(y), float(o.z)); };
    const QVector2D no_flags(0, 0);
    // Qt draws counter-clockwise triangles as front faces: every triangle
    // below is listed so that, seen from the side its normal points to, its
    // corners run counter-clockwise.
    const auto quad = [&out](const QVector3D p[4], const QVector3D nn[4], const QVector2D& f) {
        static const QVector2D uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        // Expects the corners as lower i, lower j, upper j, upper i. The outline runs clockwise
        // seen from above, so from outside i to j goes right to left, and the orders 0, 2, 1 and
        // 0, 3, 2 come out counter-clockwise. Passing the corners in another order would turn the
        // quad's front face inward.
        for (int k : {0, 2, 1, 0, 3, 2}) out.add_corner(p[k], nn[k], uv[k], f);
    };

    // A cap: a fan of n triangles around the outline's centre at height y,
    // each listed counter-clockwise seen from the side its normal points to
    // (looking up: centre, i + 1, i; looking down: centre, i, i + 1).
    const auto cap = [&](const std::vector<OutlinePoint>& ring, double y, const QVector3D& normal,
                         const QVector2D& f, const auto& uv_of) {
        const bool up = normal.y() > 0;
        for (size_t i = 0; i < n; ++i) {
            const OutlinePoint& a = ring[i];
            const OutlinePoint& b = ring[(i + 1) % n];
            const OutlinePoint& second = up ? b : a;
            const OutlinePoint& third = up ? a : b;
            out.add_corner(QVector3D(0, float(y), 0), normal, QVector2D(0.5f, 0.5f), f);
            out.add_corner(P(second, y), normal, uv_of(second), f);
            out.add_corner(P(third, y), normal, uv_of(third), f);
        }
    };

    // 1. top cap
    cap(top, y1, QVector3D(0, 1, 0), mark_face ? QVector2D(1, 1) : no_flags, [&](const OutlinePoint& o) {
        // Stretches the cap over the whole 0 to 1 square: x = -top_hw gives u = 0, x = +top_hw
        // gives u = 1, and v grows toward +z. The divisor is the drawn-in size, so the picture
        // ends where the bevel starts.
        return QVector2D(float(o.x / (2 * top_hw) + 0.5), float(o.z / (2 * top_hd) + 0.5));
    });
    // 2. side ring
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        const auto horiz = [](const OutlinePoint& o) { return QVector3D(float(o.nx), 0, float(o.nz)); };
        const auto bevel_n = [](const OutlinePoint& o, double ny) {
            return QVector3D(float(BEVEL_N * o.nx), float(ny), float(BEVEL_N * o.nz));
        };
        if (!bevel_bottom) {
            const QVector3D bp[4] = {P(outer[i], skirt), P(outer[j], skirt), P(top[j], y1), P(top[i], y1)};
            // The lower and upper corners share one normal, so the bevel is lit evenly over its
            // height and keeps crisp edges to cap and wall, while it still shades smoothly around
            // the tile's corners. The outer normals serve the top outline too, as both use the
            // same angles.
            const QVector3D bn[4] = {bevel_n(outer[i], BEVEL_N), bevel_n(outer[j], BEVEL_N),
                                     bevel_n(outer[j], BEVEL_N), bevel_n(outer[i], BEVEL_N)};
            // Flagged as ivory top but not as face cap; the wall below it carries neither flag.
            quad(bp, bn, QVector2D(0, 1));
            const QVector3D wp[4] = {P(bottom[i], y0), P(bottom[j], y0), P(outer[j], skirt), P(outer[i], skirt)};
            const QVector3D wn[4] = {horiz(outer[i]), horiz(outer[j]), horiz(outer[j]), horiz(outer[i])};
            quad(wp, wn, no_flags);
        } else {
            // With the bevel at the bottom the order is reversed: the wall reaches from the skirt
            // up to y1, and the bevel lies below it with normals tilted downward.
            const QVector3D wp[4] = {P(outer[i], skirt), P(outer[j], skirt), P(top[j], y1), P(top[i], y1)};
            const QVector3D wn[4] = {horiz(outer[i]), horiz(outer[j]), horiz(outer[j]), horiz(outer[i])};
            quad(wp, wn, no_flags);
            const QVector3D bp[4] = {P(bottom[i], y0), P(bottom[j], y0), P(outer[j], skirt), P(outer[i], skirt)};
            const QVector3D bn[4] = {bevel_n(outer[i], -BEVEL_N), bevel_n(outer[j], -BEVEL_N),
                                     bevel_n(outer[j], -BEVEL_N), bevel_n(outer[i], -BEVEL_N)};
            quad(bp, bn, no_flags);
        }
    }
    // 3. bottom cap
    cap(bottom, y0, QVector3D(0, -1, 0), no_flags, [&](const OutlinePoint& o) {
        // v is turned over because this cap is seen from below, where z runs the other way;
        // without it the picture would be mirrored compared with the top.
        return QVector2D(float(o.x / (2 * bot_hw) + 0.5), float(1.0 - (o.z / (2 * bot_hd) + 0.5)));
    });
}

// Solves each triangle for the directions in which u and v grow, sums them over equal corners,
// then makes the tangent perpendicular to the normal. Example: edges (1,0,0) and (0,0,1) with UV
// steps (1,0) and (0,1) give det = 1, T = (1,0,0) and B = (0,0,1).
void TileMeshFactory::generate_tangents(TileSurface& s) {
    const size_t n = s.positions.size();
    std::vector<QVector3D> tan(n), bit(n);
    for (size_t t = 0; t + 2 < n; t += 3) {
        const QVector3D& p0 = s.positions[t];
        const QVector3D e1 = s.positions[t + 1] - p0, e2 = s.positions[t + 2] - p0;
        const QVector2D d1 = s.uv[t + 1] - s.uv[t], d2 = s.uv[t + 2] - s.uv[t];
        const float det = d1.x() * d2.y() - d2.x() * d1.y();
        // A triangle without UV area has no gradient and would divide by zero; its corners keep
        // zero vectors and add nothing to the sums.
        if (std::abs(det) < 1e-12f) continue;
        const float r = 1.0f / det;
        const QVector3D T = (e1 * d2.y() - e2 * d1.y()) * r;
        const QVector3D B = (e2 * d1.x() - e1 * d2.x()) * r;
        for (size_t k = 0; k < 3; ++k) {
            tan[t + k] = T;
            bit[t + k] = B;
        }
    }
    // smooth over corners that are the same vertex
    QHash<QByteArray, std::pair<QVector3D, QVector3D>> sums;
    // Compares the exact bytes, so corners are joined only if position, normal and UV are bit for
    // bit equal. That holds for neighbouring cap triangles, which reuse the same outline points.
    // Neighbouring side quads have different UVs at their common edge and keep separate tangents.
    const auto key = [&s](size_t i) {
        float v[8] = {s.positions[i].x(), s.positions[i].y(), s.positions[i].z(), s.normals[i].x(),
                      s.normals[i].y(),   s.normals[i].z(),   s.uv[i].x(),        s.uv[i].y()};
        return QByteArray(reinterpret_cast<const char*>(v), sizeof v);
    };
    for (size_t i = 0; i < n; ++i) {
        auto& acc = sums[key(i)];
        acc.first += tan[i];
        acc.second += bit[i];
    }
    s.tangents.assign(n, QVector4D());
    for (size_t i = 0; i < n; ++i) {
        const auto& acc = sums[key(i)];
        const QVector3D& nn = s.normals[i];
        // Removes the part that lies along the normal, since summed gradients need not be
        // perpendicular to it.
        QVector3D t = acc.first - nn * QVector3D::dotProduct(nn, acc.first);
        // The fallback crosses the normal with y, or with x when the normal is nearly vertical,
        // because crossing parallel vectors would give zero again.
        if (t.lengthSquared() < 1e-12f) {
            // no usable UV gradient: any direction perpendicular to the normal
            t = QVector3D::crossProduct(nn, std::abs(nn.y()) < 0.9f ? QVector3D(0, 1, 0) : QVector3D(1, 0, 0));
        }
        t.normalize();
        // Stores which way the bitangent points relative to cross(normal, tangent). On the top
        // cap, normal (0,1,0) and tangent (1,0,0) give (0,0,-1), while v grows toward +z, so w is
        // -1.
        const float w = QVector3D::dotProduct(QVector3D::crossProduct(nn, t), acc.second) < 0 ? -1.0f : 1.0f;
        s.tangents[i] = QVector4D(t, w);
    }
}

TileMeshData TileMeshFactory::build_flat_mesh_data(double ivory_h, double back_h) {
    TileMeshData m;
    // The order is fixed: surface 0 is the ivory and surface 1 the back, and make_geometry names
    // the subsets by that index.
    m.surfaces.resize(2);
    // The ivory starts at back_h, right on top of the back. Its bevel is on the upper rim and that
    // of the back on the lower one, so the two meet with straight walls.
    append_beveled_slab(m.surfaces[0], TILE_W, ivory_h, TILE_D, back_h, BEVEL, true, false);
    generate_tangents(m.surfaces[0]);
    // Slightly narrower than the ivory, so the side walls of the two parts do not lie in the same
    // plane. It gets no tangents, which make_geometry detects from the empty list.
    append_beveled_slab(m.surfaces[1], TILE_W * 0.996, back_h, TILE_D * 0.996, 0.0, BEVEL * 0.72, false, true);
    return m;
}

// The heights must be the ones the flat mesh was built with, or the face misses its plane. The
// tile's edge at z = -TILE_D / 2 becomes the top and the one at +TILE_D / 2 lands on y = 0. This
// is a pure rotation, not a mirroring, so triangle order and tangent handedness stay valid.
TileMeshData TileMeshFactory::rotate_flat_to_standing(const TileMeshData& flat, double ivory_h, double back_h) {
    // +90 degrees about x ((x, y, z) -> (x, -z, y)), then up by half the
    // length and forward so the face plane lands on z = 0.195.
    const QVector3D shift(0, float(TILE_D / 2), float(STANDING_FACE_Z - (ivory_h + back_h)));
    const auto rot = [](const QVector3D& v) { return QVector3D(v.x(), -v.z(), v.y()); };
    TileMeshData out;
    for (const TileSurface& s : flat.surfaces) {
        TileSurface r = s;
        for (size_t i = 0; i < s.positions.size(); ++i) {
            r.positions[i] = rot(s.positions[i]) + shift;
            r.normals[i] = rot(s.normals[i]).normalized();
        }
        // Has its own loop because the back surface has positions but no tangents.
        for (size_t i = 0; i < s.tangents.size(); ++i) {
            const QVector4D& t = s.tangents[i];
            r.tangents[i] = QVector4D(rot(t.toVector3D()).normalized(), t.w());
        }
        out.surfaces.push_back(std::move(r));
    }
    return out;
}

// -------------------------------------------------------------------- meshes

const TileMeshData& TileMeshFactory::flat_mesh_data() {
    // Plain numbers without scene objects, so they are built once and stay valid when clear_caches
    // drops the meshes.
    static const TileMeshData data = build_flat_mesh_data(TILE_H_IVORY, TILE_H_BACK);
    return data;
}

// Welds equal corners into shared vertices and keeps the corner order in the index list, so the
// winding survives. The six corners of a side quad become four vertices and six indices.
SceneGeometry* TileMeshFactory::make_geometry(const TileMeshData& data, QQuick3DObject* parent) {
    std::vector<SceneGeometry::Subset> subsets;
    for (size_t si = 0; si < data.surfaces.size(); ++si) {
        const TileSurface& s = data.surfaces[si];
        SceneGeometry::Subset sub;
        sub.name = si == 0 ? QStringLiteral("ivory") : QStringLiteral("back");
        sub.has_tangents = s.tangents.size() == s.positions.size();
        QHash<QByteArray, quint32> seen;
        for (size_t i = 0; i < s.positions.size(); ++i) {
            SceneGeometry::Vertex v{s.positions[i], s.normals[i], s.uv[i], s.flags[i],
                                    sub.has_tangents ? s.tangents[i] : QVector4D()};
            // All 14 values of a vertex take part, so corners that differ just in flags or tangent
            // stay separate; the last two entries are constant filler.
            const float key_data[16] = {v.position.x(), v.position.y(), v.position.z(), v.normal.x(),
                                        v.normal.y(),   v.normal.z(),   v.uv0.x(),      v.uv0.y(),
                                        v.uv1.x(),      v.uv1.y(),      v.tangent.x(),  v.tangent.y(),
                                        v.tangent.z(),  v.tangent.w(),  0,              0};
            const QByteArray key(reinterpret_cast<const char*>(key_data), sizeof key_data);
            auto it = seen.constFind(key);
            if (it == seen.constEnd()) {
                // The new index is the vertex count before the push, so the insert has to come
                // first.
                it = seen.insert(key, quint32(sub.vertices.size()));
                sub.vertices.push_back(v);
            }
            sub.indices.push_back(it.value());
        }
        subsets.push_back(std::move(sub));
    }
    auto* g = new SceneGeometry(parent);
    g->set_subsets(std::move(subsets));
    return g;
}

SceneGeometry* TileMeshFactory::get_flat_tile_mesh() {
    register_clearer();
    // This one object is shared by all callers; copy_geometry makes a separate one, for example
    // for a second window.
    if (!_flat_mesh) _flat_mesh = make_geometry(flat_mesh_data());
    return _flat_mesh;
}

SceneGeometry* TileMeshFactory::get_standing_tile_mesh() {
    register_clearer();
    if (!_standing_mesh)
        _standing_mesh = make_geometry(rotate_flat_to_standing(flat_mesh_data(), TILE_H_IVORY, TILE_H_BACK));
    return _standing_mesh;
}

SceneGeometry* TileMeshFactory::get_hand_tile_mesh() {
    register_clearer();
    if (!_hand_mesh)
        _hand_mesh = make_geometry(rotate_flat_to_standing(build_flat_mesh_data(TILE_H_IVORY_HAND, TILE_H_BACK_HAND),
                                                           TILE_H_IVORY_HAND, TILE_H_BACK_HAND));
    return _hand_mesh;
}

// ----------------------------------------------------------------- materials

TileAtlasTextures TileMeshFactory::get_atlas_textures() {
    register_clearer();
    // The guard notices an albedo texture deleted behind the cache's back.
    if (!_atlas.albedo || !_atlas_albedo_guard) {
        // Without an atlas file the albedo stays null, so the next call looks for the file again.
        _atlas = make_atlas_textures(nullptr);
        _atlas_albedo_guard = _atlas.albedo;
    }
    return _atlas;
}

TileAtlasTextures TileMeshFactory::make_atlas_textures(QObject* parent) {
    TileAtlasTextures t;
    // The albedo decides: without it the whole set stays null. Normal and roughness may each be
    // missing on their own, so users of the set test every pointer.
    if (!ResourceLocator::exists(ATLAS_ALBEDO_PATH)) return t;
    t.albedo = make_texture(ATLAS_ALBEDO_PATH);
    t.normal = make_texture(ATLAS_NORMAL_PATH);
    t.roughness = make_texture(ATLAS_ROUGHNESS_PATH);
    for (QObject* o : {t.albedo, t.normal, t.roughness})
        if (o) o->setParent(parent);
    return t;
}

SceneGeometry* TileMeshFactory::copy_geometry(SceneGeometry* shared, QQuick3DObject* parent) {
    if (!shared) return nullptr;
    auto* g = new SceneGeometry(parent);
    // Copies the finished subsets, so nothing is built or welded again.
    g->set_subsets(shared->subsets());
    return g;
}

QObject* TileMeshFactory::create_porcelain_material(bool use_instance_custom, const TileAtlasTextures* textures) {
    // Only shaders generated for instanced models know INSTANCE_DATA, so the
    // instanced variant has a vertex stage of its own.
    const QUrl url = ResourceLocator::url(PORCELAIN_SHADER + (use_instance_custom ? QStringLiteral("_instanced.qml")
                                                                                  : QStringLiteral(".qml")));
    // Null is a possible result here and after a failed creation, so callers have to check for it.
    if (url.isEmpty()) return nullptr;
    // A null pointer means the shared cached set; a caller with its own textures passes them in
    // instead.
    const TileAtlasTextures tex = textures ? *textures : get_atlas_textures();
    QVariantMap props{{QStringLiteral("use_instance_custom"), use_instance_custom},
                      {QStringLiteral("has_atlas"), tex.albedo ? 1.0 : 0.0}};
    QObject* mat = SceneFactory::create_from_file(url, nullptr, props);
    if (!mat) return nullptr;
    // Textures are attached after creation, and those that are missing are left out; has_atlas
    // tells the shader whether there is an albedo.
    if (tex.albedo) SceneFactory::set(mat, QStringLiteral("atlas_albedo.texture"), QVariant::fromValue(tex.albedo));
    if (tex.normal) SceneFactory::set(mat, QStringLiteral("atlas_normal.texture"), QVariant::fromValue(tex.normal));
    if (tex.roughness)
        SceneFactory::set(mat, QStringLiteral("atlas_roughness.texture"), QVariant::fromValue(tex.roughness));
    return mat;
}

QObject* TileMeshFactory::create_back_material(const QString& tile_back_id, bool for_hand_rack) {
    QString id = tile_back_id;
    // An empty id means the tile back chosen in the settings; if there is no settings object it is
    // passed on empty.
    if (id.isEmpty() && AppConfig::instance()) id = AppConfig::instance()->tile_back_id;
    const QColor base = AppConfig::get_tile_back(id).color;
    // Six per cent darker than the chosen colour, alpha unchanged: a channel of 200 becomes 188.
    const QColor dark = QColor::fromRgbF(base.redF() * 0.94f, base.greenF() * 0.94f, base.blueF() * 0.94f, base.alphaF());
    static const QByteArray decl = "import QtQuick3D\n"
                                   "PrincipledMaterial { roughness: 0.19; metalness: 0.04; specularAmount: 0.44;"
                                   " clearcoatAmount: 0.82; clearcoatRoughnessAmount: 0.09 }\n";
    QObject* mat = SceneFactory::create_from_qml(decl, nullptr, {{QStringLiteral("baseColor"), dark}});
    // Tiles in the hand rack get the plain colour without the medallion. Elsewhere the texture
    // becomes a child of the material, so it is deleted along with it.
    if (mat && !for_hand_rack) {
        if (QObject* tex = make_texture(MEDALLION_PATH)) {
            tex->setParent(mat);
            SceneFactory::set(mat, QStringLiteral("baseColorMap"), QVariant::fromValue(tex));
        }
    }
    return mat;
}

QObject* TileMeshFactory::create_gold_seal_material() {
    register_clearer();
    if (!_seal_material) _seal_material = make_gold_seal_material(nullptr);
    return _seal_material;
}

QObject* TileMeshFactory::make_gold_seal_material(QObject* parent) {
    // Unlit and visible from both sides. Qt multiplies the base colour with the map, so white
    // leaves the seal's own colours unchanged.
    static const QByteArray decl = "import QtQuick3D\n"
                                   "PrincipledMaterial { lighting: PrincipledMaterial.NoLighting;"
                                   " alphaMode: PrincipledMaterial.Blend; baseColor: \"white\";"
                                   " cullMode: Material.NoCulling }\n";
    QObject* mat = SceneFactory::create_from_qml(decl, nullptr);
    if (mat) {
        // If the seal picture is missing, the material is still returned, in plain white.
        if (QObject* tex = make_texture(GOLD_SEAL_PATH)) {
            tex->setParent(mat);
            SceneFactory::set(mat, QStringLiteral("baseColorMap"), QVariant::fromValue(tex));
        }
        mat->setParent(parent);
    }
    return mat;
}

// ------------------------------------------------------------------------ 2D

QImage TileMeshFactory::atlas_image() {
    register_clearer();
    // Decoded once: cards are made by the dozen and the atlas is 2048 square.
    if (_atlas_image.isNull()) {
        const QString real = ResourceLocator::resolve(ATLAS_ALBEDO_PATH);
        if (!real.isEmpty()) _atlas_image = QImage(real);
    }
    // QImage shares its pixels between copies, so returning it by value is cheap. It is null when
    // the file is missing or cannot be decoded, and the next call then tries again.
    return _atlas_image;
}

QRectF TileMeshFactory::atlas_card_region(const QString& kind, const QSize& atlas_size) {
    const int idx = FuzhouEvaluator::kind_to_atlas_index(kind.toStdString());
    const double cw = atlas_size.width() * ATLAS_CELL_U;
    const double ch = atlas_size.height() * ATLAS_CELL_V;
    // Trims the same margin, 4 % of the cell width, off all four sides to keep neighbouring cells
    // out of the crop. For a cell 256 pixels wide p is 10.24 and the region 235.52 wide.
    const double p = 0.04 * cw;
    // Cells are numbered row by row: the remainder gives the column and the whole-number quotient
    // the row, so with 8 columns index 10 would be column 2, row 1.
    return QRectF((idx % ATLAS_COLUMNS) * cw + p, (idx / ATLAS_COLUMNS) * ch + p, cw - 2 * p, ch - 2 * p);
}

QQuickItem* TileMeshFactory::make_2d_tile_widget(const QString& kind, bool is_gold, const QSizeF& sz,
                                                 QQuickItem* parent) {
    auto* card = new TileCardItem(kind, is_gold, sz, parent);
    return card;
}

// Also runs when a window is destroyed, through register_clearer; the next getter call then makes
// fresh objects that another window can show.
void TileMeshFactory::clear_caches() {
    // Forgets without deleting: models, materials and cards handed out
    // earlier keep the meshes and textures they hold. The caches are
    // cleared only when the run ends.
    _flat_mesh.clear();
    _standing_mesh.clear();
    _hand_mesh.clear();
    _atlas = {};
    _atlas_albedo_guard.clear();
    _seal_material.clear();
    _atlas_image = QImage();
}

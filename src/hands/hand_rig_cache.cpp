/*
 * Keeps two maps keyed by resource path, one of parsed rigs and one of the meshes built from them.
 * A caller gets the rig first and passes it to geometry, which builds the mesh on first use. Both
 * entry points register the clean-up hooks before touching the maps.
 */
#include "hand_rig_cache.h"

#include <QHash>
#include <QPointer>

#include "app_config.h"
#include "gltf_skin_reader.h"
#include "resource_locator.h"
#include "scene_geometry.h"
#include "scene_window.h"

namespace {

struct Parsed {
    // A failed parse is stored too, so a broken file is not parsed again until clear.
    std::shared_ptr<const HandRig> rig;  // null: the file did not load
};

QHash<QString, Parsed>& parsed() {
    static QHash<QString, Parsed> m;
    return m;
}
// QPointer does not own the mesh and reads as null once it is deleted, so geometry then builds a
// new one.
QHash<QString, QPointer<SceneGeometry>>& geometries() {
    static QHash<QString, QPointer<SceneGeometry>> m;
    return m;
}

// The flag keeps the hooks from being registered on each request.
void register_clearer() {
    static bool done = false;
    if (done) return;
    done = true;
    AppConfig::register_cache_clearer(QStringLiteral("HandRigCache"), [] { HandRigCache::clear(); });
    SceneWindow::on_window_destroyed(QStringLiteral("HandRigCache"), [] { HandRigCache::forget_geometry(); });
}

}  // namespace

std::shared_ptr<const HandRig> HandRigCache::rig(const QString& path, Status* status) {
    register_clearer();
    const auto it = parsed().constFind(path);
    if (it != parsed().constEnd()) {
        if (status) *status = it->rig ? Status::Ok : Status::Broken;
        return it->rig;
    }
    bool ok = false;
    // Both early returns leave the map untouched, so a later request tries the file again.
    if (!ResourceLocator::exists(path)) {
        if (status) *status = Status::Missing;
        return nullptr;
    }
    const QByteArray bytes = ResourceLocator::read_file(path, &ok);
    if (!ok) {
        if (status) *status = Status::Missing;
        return nullptr;
    }
    std::optional<HandRig> r = GltfSkinReader::parse(bytes);
    Parsed p;
    if (r) p.rig = std::make_shared<const HandRig>(std::move(*r));
    parsed().insert(path, p);
    if (status) *status = p.rig ? Status::Ok : Status::Broken;
    return p.rig;
}

SceneGeometry* HandRigCache::geometry(const QString& path, const std::shared_ptr<const HandRig>& rig) {
    if (!rig) return nullptr;
    register_clearer();
    // The lookup goes by path alone: while a mesh lives under that path, the rig passed in is not
    // looked at.
    if (SceneGeometry* g = geometries().value(path)) return g;
    SceneGeometry::Subset sub;
    sub.name = QStringLiteral("hand");
    sub.vertices.reserve(rig->vertices.size());
    for (const RigVertex& rv : rig->vertices) {
        SceneGeometry::Vertex v;
        v.position = rv.position;
        v.normal = rv.normal;
        v.uv0 = rv.uv0;
        v.uv1 = rv.uv1;
        v.joints = rv.joints;
        v.weights = rv.weights;
        sub.vertices.push_back(v);
    }
    sub.indices = rig->indices;
    auto* g = new SceneGeometry();
    g->set_skinned(true);
    std::vector<SceneGeometry::Subset> subs;
    subs.push_back(std::move(sub));
    g->set_subsets(std::move(subs));
    // The skinned vertices are in scene space wherever the joints take them
    // (the model stands at the scene's origin), so the bounds cover every
    // place a hand reaches over the table, curled or stretched.
    g->override_bounds(QVector3D(-8.5f, -0.5f, -8.5f), QVector3D(8.5f, 5.0f, 8.5f));
    geometries().insert(path, g);
    return g;
}

void HandRigCache::forget_geometry() { geometries().clear(); }

// Callers that still hold a rig keep it alive through their shared_ptr.
void HandRigCache::clear() {
    parsed().clear();
    geometries().clear();
}

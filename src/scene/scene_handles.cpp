/*
 * Implements the handles' methods and the Scene constructors on top of SceneFactory, which creates
 * objects and accesses their properties by name. A typical constructor merges its named argument
 * into the property map, has the factory create the type and wraps the resulting pointer in a
 * handle. Node and model setters mostly write properties by name, while most item setters call
 * QQuickItem directly and do nothing when the handle holds no item. Setters return the handle
 * itself so that calls chain.
 */
#include "scene_handles.h"

#include <QQuick3DGeometry>
#include <QQuick3DInstancing>
#include <QQuick3DObject>
#include <QQuick3DTextureData>
#include <QGuiApplication>
#include <QImageReader>
#include <QQmlFile>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>

#include "scene_diagnostics.h"
#include "scene_geometry.h"

// Deletion waits for the event loop, so the object is first taken out of its 3D or 2D parent and
// stops showing at once. This handle is null on return, which makes a second call do nothing;
// other handles to the object go null only when it is really deleted.
void SceneObject::destroy() {
    if (!_obj) return;
    if (auto* o3 = qobject_cast<QQuick3DObject*>(_obj.data())) o3->setParentItem(nullptr);
    if (auto* it = qobject_cast<QQuickItem*>(_obj.data())) {
        it->setVisible(false);
        it->setParentItem(nullptr);
    }
    _obj->deleteLater();
    _obj.clear();
}

QQuick3DObject* SceneNode::node() const { return qobject_cast<QQuick3DObject*>(_obj.data()); }

// Returns SceneNode&, so in a chain that starts on a SceneModel the model's own setters must come
// first.
SceneNode& SceneNode::set_position(const QVector3D& p) {
    set(QStringLiteral("position"), p);
    return *this;
}
// A value that does not convert to a vector reads as (0,0,0), as in the other vector getters.
QVector3D SceneNode::position() const { return get(QStringLiteral("position")).value<QVector3D>(); }
SceneNode& SceneNode::set_euler(const QVector3D& d) {
    set(QStringLiteral("eulerRotation"), d);
    return *this;
}
QVector3D SceneNode::euler() const { return get(QStringLiteral("eulerRotation")).value<QVector3D>(); }
// Writes the same rotation that set_euler() does, so the later of the two calls wins.
SceneNode& SceneNode::set_rotation(const QQuaternion& q) {
    set(QStringLiteral("rotation"), q);
    return *this;
}
SceneNode& SceneNode::set_scale(const QVector3D& s) {
    set(QStringLiteral("scale"), s);
    return *this;
}
SceneNode& SceneNode::set_visible(bool on) {
    set(QStringLiteral("visible"), on);
    return *this;
}
SceneNode& SceneNode::set_opacity(double a) {
    set(QStringLiteral("opacity"), a);
    return *this;
}
SceneNode& SceneNode::set_parent(QObject* parent) {
    SceneFactory::reparent(_obj, parent);
    return *this;
}
QVector3D SceneNode::scene_position() const { return get(QStringLiteral("scenePosition")).value<QVector3D>(); }

SceneModel& SceneModel::set_source(const QString& source) {
    set(QStringLiteral("source"), QUrl(source));
    return *this;
}
// A SceneGeometry goes through put_on(), which resends a mesh that was shown before; writing the
// property directly would skip that. Other geometries, a null one included, are plain property
// writes.
SceneModel& SceneModel::set_geometry(QQuick3DGeometry* g) {
    if (auto* shared = qobject_cast<SceneGeometry*>(g); shared && _obj) shared->put_on(_obj);
    else set_object(QStringLiteral("geometry"), g);
    return *this;
}
SceneModel& SceneModel::add_material(QObject* material) {
    // A null is reported and not appended, so the next material takes its position in the list and
    // with it that subset.
    if (!material) {
        SceneDiagnostics::report(QStringLiteral("add_material: null material on %1").arg(SceneFactory::type_name(_obj)));
        return *this;
    }
    SceneFactory::append(_obj, QStringLiteral("materials"), material);
    return *this;
}
SceneModel& SceneModel::clear_materials() {
    SceneFactory::clear_list(_obj, QStringLiteral("materials"));
    return *this;
}
SceneModel& SceneModel::set_instancing(QQuick3DInstancing* inst) {
    set_object(QStringLiteral("instancing"), inst);
    return *this;
}
SceneModel& SceneModel::set_shadows(bool cast, bool receive) {
    set(QStringLiteral("castsShadows"), cast);
    set(QStringLiteral("receivesShadows"), receive);
    return *this;
}

SceneModel& SceneModel::set_skin(const SceneObject& skin) {
    set_object(QStringLiteral("skin"), skin);
    return *this;
}

QQuickItem* SceneItem::item() const { return qobject_cast<QQuickItem*>(_obj.data()); }

// Reports a handle that holds no item, where the other direct item setters stay silent.
SceneItem& SceneItem::set_rect(const QRectF& r) {
    if (auto* it = item()) {
        it->setPosition(r.topLeft());
        it->setSize(r.size());
    } else {
        SceneDiagnostics::report(QStringLiteral("set_rect on a non-item %1").arg(SceneFactory::type_name(_obj)));
    }
    return *this;
}
SceneItem& SceneItem::set_pos(double x, double y) {
    if (auto* it = item()) it->setPosition({x, y});
    return *this;
}
SceneItem& SceneItem::set_size(double w, double h) {
    if (auto* it = item()) it->setSize({w, h});
    return *this;
}
SceneItem& SceneItem::set_z(double z) {
    if (auto* it = item()) it->setZ(z);
    return *this;
}
SceneItem& SceneItem::set_visible(bool on) {
    if (auto* it = item()) it->setVisible(on);
    return *this;
}
SceneItem& SceneItem::set_opacity(double a) {
    if (auto* it = item()) it->setOpacity(a);
    return *this;
}
SceneItem& SceneItem::set_scale(double s) {
    if (auto* it = item()) it->setScale(s);
    return *this;
}
// The parent is looked up once, during this call, so the item must already have the parent it is
// to fill.
SceneItem& SceneItem::fill_parent() {
    set(QStringLiteral("anchors.fill"), QVariant::fromValue(item() ? item()->parentItem() : nullptr));
    return *this;
}
QRectF SceneItem::rect() const {
    if (auto* it = item()) return QRectF(it->position(), it->size());
    return {};
}

namespace Scene {
namespace {
template <class H>
H make(const char* type, QObject* parent, const QVariantMap& props) {
    return H(SceneFactory::create(QString::fromLatin1(type), parent, props));
}
// Works on its own copy of the map and lets the caller's entry win: rectangle() given red and a
// props map with a blue "color" makes a blue one.
QVariantMap with(QVariantMap props, const char* key, const QVariant& v) {
    if (!props.contains(QString::fromLatin1(key))) props.insert(QString::fromLatin1(key), v);
    return props;
}
}  // namespace

SceneNode node(QObject* parent, const QVariantMap& props) { return make<SceneNode>("Node", parent, props); }
// An empty source is left out of the properties, for a model that gets its mesh from
// set_geometry().
SceneModel model(QObject* parent, const QString& source, const QVariantMap& props) {
    return make<SceneModel>("Model", parent, source.isEmpty() ? props : with(props, "source", QUrl(source)));
}
SceneObject principled_material(QObject* owner, const QVariantMap& props) {
    return make<SceneObject>("PrincipledMaterial", owner, props);
}
SceneObject default_material(QObject* owner, const QVariantMap& props) {
    return make<SceneObject>("DefaultMaterial", owner, props);
}
SceneObject material_from_file(const QUrl& qml_file, QObject* owner, const QVariantMap& props) {
    return SceneObject(SceneFactory::create_from_file(qml_file, owner, props));
}
SceneObject texture(QObject* owner, const QUrl& source, const QVariantMap& props) {
    return make<SceneObject>("Texture", owner, with(props, "source", source));
}
SceneObject texture(QObject* owner, QQuick3DTextureData* data, const QVariantMap& props) {
    return make<SceneObject>("Texture", owner, with(props, "textureData", QVariant::fromValue(data)));
}
SceneNode directional_light(QObject* parent, const QVariantMap& props) {
    return make<SceneNode>("DirectionalLight", parent, props);
}
SceneNode point_light(QObject* parent, const QVariantMap& props) { return make<SceneNode>("PointLight", parent, props); }
SceneNode spot_light(QObject* parent, const QVariantMap& props) { return make<SceneNode>("SpotLight", parent, props); }
SceneNode perspective_camera(QObject* parent, const QVariantMap& props) {
    return make<SceneNode>("PerspectiveCamera", parent, props);
}
SceneNode orthographic_camera(QObject* parent, const QVariantMap& props) {
    return make<SceneNode>("OrthographicCamera", parent, props);
}
// The joints are appended one by one in the given order, because a vertex's joint index counts
// into this list; the poses must follow the same order. If the Skin cannot be created, the null
// handle is returned before anything is written.
SceneObject skin(QObject* owner, const QList<QObject*>& joints, const QList<QMatrix4x4>& inverse_bind_poses) {
    SceneObject s = make<SceneObject>("Skin", owner, {});
    if (!s) return s;
    for (QObject* j : joints) SceneFactory::append(s.object(), QStringLiteral("joints"), j);
    s.set(QStringLiteral("inverseBindPoses"), QVariant::fromValue(inverse_bind_poses));
    return s;
}

SceneItem item(QObject* parent, const QVariantMap& props) { return make<SceneItem>("Item", parent, props); }
SceneItem rectangle(QObject* parent, const QColor& color, const QVariantMap& props) {
    return make<SceneItem>("Rectangle", parent, with(props, "color", color));
}
SceneItem text(QObject* parent, const QString& text, const QVariantMap& props) {
    return make<SceneItem>("Text", parent, with(props, "text", text));
}
SceneItem image(QObject* parent, const QUrl& source, const QVariantMap& props) {
    return make<SceneItem>("Image", parent, with(props, "source", source));
}
double pixel_ratio(const QQuickItem* item) {
    return item && item->window() ? item->window()->effectiveDevicePixelRatio() : qGuiApp->devicePixelRatio();
}
// Asks the reader for the size alone, without decoding the pixels; the URL is first turned into a
// path that QImageReader can open.
QSize picture_size(const QUrl& url) { return QImageReader(QQmlFile::urlToLocalFileOrQrc(url)).size(); }
// Only widths are compared. Shown 200 x 100 at ratio 2 needs 400 pixels across: a 300 wide file
// gives an invalid size, an 800 wide one gives 200 x 100, with the ratio left for Qt to apply.
QSize load_size(const QQuickItem* item, const QSizeF& shown, const QSize& natural) {
    if (natural.isValid() && shown.width() * pixel_ratio(item) >= natural.width()) return {};
    // The small subtraction keeps rounding noise from adding a pixel: 200.0000001 stays 200, while
    // 200.3 becomes 201. The minimum of 1 keeps an item without a size from asking for 0.
    return QSize(std::max(1, int(std::ceil(shown.width() - 1e-6))), std::max(1, int(std::ceil(shown.height() - 1e-6))));
}
SceneItem mouse_area(QObject* parent, const QVariantMap& props) { return make<SceneItem>("MouseArea", parent, props); }
SceneItem item_from_file(const QUrl& qml_file, QObject* parent, const QVariantMap& props) {
    return SceneItem(SceneFactory::create_from_file(qml_file, parent, props));
}
}  // namespace Scene

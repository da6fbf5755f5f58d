#pragma once
// Typed handles over scene objects made by SceneFactory. A handle is a
// guarded pointer plus typed setters for the properties every screen uses;
// anything else goes through set()/get() by name, which reports unknown
// names. Handles are cheap to copy and go null when the object dies.
//
//   SceneModel tile = Scene::model(table, "#Cube");
//   tile.set_position({0, 0.1f, 0}).set_scale(0.7f);
//   tile.add_material(Scene::principled_material(tile, {{"baseColor", QColor("#F4EFE6")}}));
#include <QColor>
#include <QList>
#include <QMatrix4x4>
#include <QPointer>
#include <QQuaternion>
#include <QRectF>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <QVector3D>

#include <functional>

#include "scene_factory.h"

class QQuickItem;
class QQuick3DObject;
class QQuick3DGeometry;
class QQuick3DInstancing;
class QQuick3DTextureData;

class SceneObject {
public:
    SceneObject() = default;
    explicit SceneObject(QObject* obj) : _obj(obj) {}

    QObject* object() const { return _obj; }
    explicit operator bool() const { return !_obj.isNull(); }

    SceneObject& set(const QString& name, const QVariant& value) {
        SceneFactory::set(_obj, name, value);
        return *this;
    }
    QVariant get(const QString& name) const { return SceneFactory::get(_obj, name); }
    // Writes a QObject-valued property (materials' textures, a model's
    // geometry, a camera of a View3D...).
    SceneObject& set_object(const QString& name, QObject* value) {
        return set(name, QVariant::fromValue(value));
    }
    SceneObject& set_object(const QString& name, const SceneObject& value) {
        return set_object(name, value.object());
    }
    bool connect(const char* signal, std::function<void(const QVariantList&)> fn, QObject* context = nullptr) const {
        return SceneFactory::connect(_obj, signal, context, std::move(fn));
    }
    // Frees the object at the end of the frame.
    void destroy();

protected:
    QPointer<QObject> _obj;
};

// A 3D node: Node, Model, lights, cameras, particle systems.
class SceneNode : public SceneObject {
public:
    using SceneObject::SceneObject;
    QQuick3DObject* node() const;

    SceneNode& set_position(const QVector3D& p);
    QVector3D position() const;
    // Euler angles in degrees about x, y and z.
    SceneNode& set_euler(const QVector3D& degrees);
    QVector3D euler() const;
    SceneNode& set_rotation(const QQuaternion& q);
    SceneNode& set_scale(const QVector3D& s);
    SceneNode& set_scale(float s) { return set_scale(QVector3D(s, s, s)); }
    SceneNode& set_visible(bool on);
    SceneNode& set_opacity(double a);
    SceneNode& set_parent(QObject* parent);
    // Where the node is in world space (the scene's own projection helpers
    // live on the View3D: SceneWindow::project).
    QVector3D scene_position() const;
};

class SceneModel : public SceneNode {
public:
    using SceneNode::SceneNode;
    // A built-in mesh ("#Cube", "#Sphere", "#Rectangle", "#Cylinder", "#Cone")
    // or a .mesh URL.
    SceneModel& set_source(const QString& source);
    SceneModel& set_geometry(QQuick3DGeometry* geometry);
    // Materials bind to the geometry's subsets in order.
    SceneModel& add_material(QObject* material);
    SceneModel& add_material(const SceneObject& material) { return add_material(material.object()); }
    SceneModel& clear_materials();
    SceneModel& set_instancing(QQuick3DInstancing* instancing);
    SceneModel& set_shadows(bool cast, bool receive);
    // Skins the model's geometry (a SceneGeometry made skinned) with a Skin
    // from Scene::skin; the skinned vertices land in scene space, so the
    // model's own transform no longer places them.
    SceneModel& set_skin(const SceneObject& skin);
};

// A 2D item: Item, Rectangle, Text, Image, MouseArea, ShaderEffect, View3D.
class SceneItem : public SceneObject {
public:
    using SceneObject::SceneObject;
    QQuickItem* item() const;

    SceneItem& set_rect(const QRectF& r);
    SceneItem& set_pos(double x, double y);
    SceneItem& set_size(double w, double h);
    SceneItem& set_z(double z);
    SceneItem& set_visible(bool on);
    SceneItem& set_opacity(double a);
    SceneItem& set_scale(double s);
    // Follows the parent item's size (what anchors.fill does).
    SceneItem& fill_parent();
    QRectF rect() const;
};

// Constructors of the usual types with their first properties. parent as in
// SceneFactory::create.
namespace Scene {
SceneNode node(QObject* parent, const QVariantMap& props = {});
SceneModel model(QObject* parent, const QString& source = {}, const QVariantMap& props = {});
SceneObject principled_material(QObject* owner, const QVariantMap& props = {});
SceneObject default_material(QObject* owner, const QVariantMap& props = {});
// A CustomMaterial or Effect declared in a small .qml file next to its shaders.
SceneObject material_from_file(const QUrl& qml_file, QObject* owner, const QVariantMap& props = {});
SceneObject texture(QObject* owner, const QUrl& source, const QVariantMap& props = {});
SceneObject texture(QObject* owner, QQuick3DTextureData* data, const QVariantMap& props = {});
SceneNode directional_light(QObject* parent, const QVariantMap& props = {});
SceneNode point_light(QObject* parent, const QVariantMap& props = {});
SceneNode spot_light(QObject* parent, const QVariantMap& props = {});
SceneNode perspective_camera(QObject* parent, const QVariantMap& props = {});
SceneNode orthographic_camera(QObject* parent, const QVariantMap& props = {});
// A Skin: the joint nodes in the order the geometry's joint indices count
// them, and each joint's inverse bind matrix (the same order).
SceneObject skin(QObject* owner, const QList<QObject*>& joints, const QList<QMatrix4x4>& inverse_bind_poses);

SceneItem item(QObject* parent, const QVariantMap& props = {});
SceneItem rectangle(QObject* parent, const QColor& color, const QVariantMap& props = {});
SceneItem text(QObject* parent, const QString& text, const QVariantMap& props = {});
SceneItem image(QObject* parent, const QUrl& source, const QVariantMap& props = {});
// The sourceSize for an Image that `item` shows over `shown` (item units):
// its file is scaled to it once as it loads, rather than drawn through
// mipmaps, which the software renderer builds slowly on the first frame that
// shows them. Qt loads it at that size times the window's pixel ratio; the
// result is invalid (the file's own size) when the file has no more pixels
// than the item shows (`natural` given).
QSize load_size(const QQuickItem* item, const QSizeF& shown, const QSize& natural = {});
// The pixel ratio of `item`'s window (the screens' before it has one).
double pixel_ratio(const QQuickItem* item);
// The size of the picture a file or resource URL names; invalid when it
// cannot be read.
QSize picture_size(const QUrl& url);
SceneItem mouse_area(QObject* parent, const QVariantMap& props = {});
// A 2D ShaderEffect (or any item) declared in a small .qml file.
SceneItem item_from_file(const QUrl& qml_file, QObject* parent, const QVariantMap& props = {});
}  // namespace Scene

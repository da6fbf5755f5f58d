#pragma once
// Creates Qt Quick and Qt Quick 3D objects from C++ through public API only:
// one cached QQmlComponent per type (a two-line declaration such as
// "import QtQuick3D / Model {}", or a small .qml file for custom materials
// and effects), then beginCreate -> parent -> initial properties ->
// completeCreate. Parenting before completeCreate matters: particle emitters
// find their system in componentComplete.
//
// Properties are written through QQmlProperty, so properties declared in QML
// (uniforms of a CustomMaterial, a ShaderEffect's inputs) work like C++ ones.
// A type that does not load, an unknown property or a refused write is
// reported to SceneDiagnostics with the type and property name.
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

class QQmlEngine;
class QQmlComponent;
class QQuickItem;
class QQuick3DObject;

class SceneFactory {
public:
    // The QML engine every scene object is created in; made on first use
    // (needs the QGuiApplication), owned by the application object.
    static QQmlEngine* engine();

    // Creates a Qt type by name. "Model", "PrincipledMaterial", "Text" ... are
    // looked up in QtQuick3D, QtQuick3D.Particles3D and QtQuick; any other
    // module is named in front: "QtQuick.Particles/Emitter".
    // parent: a 3D object (becomes parentItem and owner), a 2D item (likewise;
    // a View3D parent puts 3D nodes into its scene) or any QObject (owner
    // only). Returns nullptr after reporting when the type does not load.
    static QObject* create(const QString& type, QObject* parent, const QVariantMap& props = {});
    // Same from a .qml file (cached by URL) or a declaration held in a string
    // (cached by its text).
    static QObject* create_from_file(const QUrl& url, QObject* parent, const QVariantMap& props = {});
    static QObject* create_from_qml(const QByteArray& qml, QObject* parent, const QVariantMap& props = {});

    // Property access; names may be grouped ("font.pixelSize", "anchors.fill").
    static bool set(QObject* obj, const QString& name, const QVariant& value);
    static bool set_all(QObject* obj, const QVariantMap& props);
    static QVariant get(QObject* obj, const QString& name);
    static bool has(QObject* obj, const QString& name);
    // List properties (Model.materials, Skin.joints, ...).
    static bool append(QObject* obj, const QString& list_property, QObject* item);
    static bool clear_list(QObject* obj, const QString& list_property);
    static int list_count(QObject* obj, const QString& list_property);

    // Calls fn with the signal's arguments whenever obj emits the named signal
    // ("clicked", "pressed", "finished", or "xChanged" of a QML property).
    // The connection ends when obj or context is destroyed.
    static bool connect(QObject* obj, const char* signal_name, QObject* context,
                        std::function<void(const QVariantList&)> fn);

    // Invokes a method (e.g. "mapFrom3DScene") and returns its result.
    static QVariant invoke(QObject* obj, const char* method, const QVariantList& args = {});

    // Puts an existing object under a new parent as create() would.
    static void reparent(QObject* obj, QObject* parent);

    // A human-readable name of the object's type for reports: the QML type
    // name when known ("Model"), else the C++ class name.
    static QString type_name(const QObject* obj);

    // Forgets the component cache (the objects made stay valid).
    static void clear_cache();

private:
    static QQmlComponent* component_for(const QString& key, const QByteArray& qml, const QUrl& url);
    static QObject* instantiate(QQmlComponent* comp, const QString& what, QObject* parent,
                                const QVariantMap& props);
};

/*
 * Turns type names, .qml files and inline declarations into live objects through one shared engine
 * and a cache of compiled components. The create functions each build a cache key and hand it to
 * component_for(), and instantiate() then creates, parents and fills the object before completing
 * it. Property, list, signal and method access works by name through Qt's meta-object system, so
 * callers need no headers for the concrete types. Failures go to SceneDiagnostics and come back as
 * null, false or an empty value, and in Fatal mode the report itself ends the program.
 */
#include "scene_factory.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QMetaMethod>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlError>
#include <QQmlListReference>
#include <QQmlProperty>
#include <QQuick3DObject>
#include <QQuickItem>
#include <QSet>

#include "scene_diagnostics.h"

namespace {

// The engine pointer clears itself when the engine is destroyed, which lets engine() notice and
// build a new one. The component pointers are plain, so they must be dropped whenever the
// components are deleted. Each component is a child of the engine.
struct Cache {
    QPointer<QQmlEngine> engine;
    QHash<QString, QQmlComponent*> components;
};
Cache& cache() {
    static Cache c;
    return c;
}

// Type names that live outside QtQuick. Everything else without a module
// prefix is taken from QtQuick.
const QSet<QString>& quick3d_types() {
    static const QSet<QString> s{
        "Node", "Model", "Texture", "CubeMapTexture", "PrincipledMaterial", "DefaultMaterial",
        "SpecularGlossyMaterial", "CustomMaterial", "Effect", "PerspectiveCamera",
        "OrthographicCamera", "FrustumCamera", "CustomCamera", "DirectionalLight", "PointLight",
        "SpotLight", "SceneEnvironment", "View3D", "Skin", "Joint", "Skeleton", "Loader3D",
        "Repeater3D", "InstanceList", "InstanceListEntry", "FileInstancing", "TextureInput",
        "Fog", "Lightmapper", "MorphTarget", "ReflectionProbe", "ResourceLoader", "Shader",
        "Pass", "Buffer", "SetUniformValue", "RenderStats"};
    return s;
}

const QSet<QString>& particles3d_types() {
    static const QSet<QString> s{
        "ParticleSystem3D", "SpriteParticle3D", "ModelParticle3D", "ModelBlendParticle3D",
        "ParticleEmitter3D", "TrailEmitter3D", "ParticleShape3D", "ParticleModelShape3D",
        "VectorDirection3D", "TargetDirection3D", "Gravity3D", "Wander3D", "Attractor3D",
        "PointRotator3D", "Repeller3D", "ScaleAffector3D", "SpriteSequence3D",
        "ParticleCustomShape3D", "LineParticle3D", "DynamicBurst3D", "EmitBurst3D",
        "ParticleSystem3DLogging"};
    return s;
}

QString module_of(const QString& type) {
    if (quick3d_types().contains(type)) return QStringLiteral("QtQuick3D");
    if (particles3d_types().contains(type)) return QStringLiteral("QtQuick3D.Particles3D");
    // A type in neither set lands here, so a misspelled name is looked up in QtQuick and fails
    // when the component loads. Types of further modules need the "module/" prefix in create().
    return QStringLiteral("QtQuick");
}

QString errors_text(const QList<QQmlError>& errors) {
    QStringList lines;
    for (const auto& e : errors) lines << e.toString();
    return lines.join(QStringLiteral("; "));
}

// Finds the property by name, so the View3D class itself is not needed here. The result is null
// when the item has no "scene" property or when its value is not a 3D object; attach() then sets
// the owner only.
QQuick3DObject* scene_root_of(QQuickItem* item) {
    // A View3D: its 3D content goes under its scene node.
    const int idx = item->metaObject()->indexOfProperty("scene");
    if (idx < 0) return nullptr;
    return qobject_cast<QQuick3DObject*>(item->metaObject()->property(idx).read(item).value<QObject*>());
}

// Sets two relations that Qt keeps apart: the visual parent, which places an object in the scene,
// and the QObject parent, which deletes it. When the parent is of a kind that cannot hold the
// object visually, for instance a material under a plain QObject, only ownership is set.
void attach(QObject* obj, QObject* parent) {
    if (!obj) return;
    if (!parent) {
        obj->setParent(nullptr);
        return;
    }
    if (auto* o3 = qobject_cast<QQuick3DObject*>(obj)) {
        QQuick3DObject* p3 = qobject_cast<QQuick3DObject*>(parent);
        if (!p3) {
            if (auto* pi = qobject_cast<QQuickItem*>(parent)) p3 = scene_root_of(pi);
        }
        if (p3) o3->setParentItem(p3);
        // Under a View3D the owner is the scene node rather than the view, so ownership follows
        // the visual tree.
        obj->setParent(p3 ? static_cast<QObject*>(p3) : parent);
        return;
    }
    if (auto* item = qobject_cast<QQuickItem*>(obj)) {
        if (auto* pi = qobject_cast<QQuickItem*>(parent)) {
            item->setParentItem(pi);
        }
        obj->setParent(parent);
        return;
    }
    obj->setParent(parent);
}

// A receiver whose one slot takes any signature: the arguments arrive as raw
// pointers in qt_metacall and are turned into QVariants by the signal's own
// parameter types.
class SignalRelay : public QObject {
public:
    // The owner becomes the QObject parent, so the relay and the callback it holds are deleted
    // with it.
    SignalRelay(QObject* owner, QMetaMethod signal, std::function<void(const QVariantList&)> fn)
        : QObject(owner), _signal(signal), _fn(std::move(fn)) {}

    // The base call handles QObject's own methods and lowers the id by their number, so the
    // relay's slot arrives as 0. This pairs with the slot index used in SceneFactory::connect().
    // There is no Q_OBJECT here, since a declared slot would have one fixed signature.
    int qt_metacall(QMetaObject::Call call, int id, void** args) override {
        id = QObject::qt_metacall(call, id, args);
        if (id < 0) return id;
        if (call == QMetaObject::InvokeMetaMethod) {
            if (id == 0) {
                QVariantList values;
                for (int i = 0; i < _signal.parameterCount(); ++i) {
                    const QMetaType t = _signal.parameterMetaType(i);
                    // args[0] is reserved for the return value, so parameter i sits at args[i +
                    // 1]. A parameter whose type is unknown becomes an empty QVariant, which keeps
                    // the later arguments at their positions.
                    values << (t.isValid() ? QVariant(t, args[i + 1]) : QVariant());
                }
                if (_fn) {
                    auto fn = _fn;  // the callback may destroy this relay
                    fn(values);
                }
            }
            // Takes this class's one slot off the id, as generated qt_metacall code does; a
            // negative result tells the caller that the call was handled.
            --id;
        }
        return id;
    }

private:
    QMetaMethod _signal;
    std::function<void(const QVariantList&)> _fn;
};

}  // namespace

// The engine is a child of the application object, so an application must exist first, and a later
// application gets a fresh engine.
QQmlEngine* SceneFactory::engine() {
    Cache& c = cache();
    if (!c.engine) {
        if (!QGuiApplication::instance()) qFatal("[Scene] the scene layer needs a QGuiApplication");
        c.engine = new QQmlEngine(QCoreApplication::instance());
        SceneDiagnostics::install();
        QObject::connect(c.engine, &QQmlEngine::warnings, c.engine, [](const QList<QQmlError>& w) {
            SceneDiagnostics::report(QStringLiteral("QML: ") + errors_text(w));
        });
        // Components die with the engine.
        QObject::connect(c.engine, &QObject::destroyed, [] { cache().components.clear(); });
    }
    return c.engine;
}

// The key alone decides whether a component is reused, so equal keys must mean equal source. The
// callers keep their keys apart: "QtQuick3D/Model" for a type, the URL text for a file, "qml:"
// plus the source for a declaration.
QQmlComponent* SceneFactory::component_for(const QString& key, const QByteArray& qml, const QUrl& url) {
    Cache& c = cache();
    // Comes before the lookup, so that an engine exists by the time a component is returned or
    // made.
    QQmlEngine* eng = engine();
    if (auto it = c.components.find(key); it != c.components.end()) return it.value();
    auto* comp = new QQmlComponent(eng, eng);
    if (url.isValid() && qml.isEmpty()) {
        comp->loadUrl(url, QQmlComponent::PreferSynchronous);
    } else {
        comp->setData(qml, url);
    }
    // A component that is still loading counts as a failure too, because the callers create from
    // it at once. Synchronous loading is only a preference, and a network URL may not honour it.
    if (comp->isError() || !comp->isReady()) {
        QString shown = key.simplified();
        if (shown.size() > 160) shown = shown.left(160) + QStringLiteral("...");
        SceneDiagnostics::report(QStringLiteral("cannot load %1: %2").arg(shown, errors_text(comp->errors())));
        // A failed component is not cached, so the next request for the same key loads it again
        // and reports again.
        delete comp;
        return nullptr;
    }
    c.components.insert(key, comp);
    return comp;
}

// A null component has already been reported by component_for(), hence the silent return. A
// property that set() refuses is reported, but the object is still completed and returned.
QObject* SceneFactory::instantiate(QQmlComponent* comp, const QString& what, QObject* parent,
                                   const QVariantMap& props) {
    if (!comp) return nullptr;
    QObject* obj = comp->beginCreate(engine()->rootContext());
    if (!obj) {
        SceneDiagnostics::report(QStringLiteral("cannot create %1: %2").arg(what, errors_text(comp->errors())));
        return nullptr;
    }
    // Without this, the JavaScript garbage collector could delete an object that has no parent
    // once script has seen it.
    QQmlEngine::setObjectOwnership(obj, QQmlEngine::CppOwnership);
    attach(obj, parent);
    // QVariantMap iterates in key order, so properties are written alphabetically and not in the
    // order the caller listed them. They are all written before completeCreate(), where
    // componentComplete handlers can already read them.
    for (auto it = props.begin(); it != props.end(); ++it) set(obj, it.key(), it.value());
    comp->completeCreate();
    return obj;
}

QObject* SceneFactory::create(const QString& type, QObject* parent, const QVariantMap& props) {
    QString module, name = type;
    if (const int slash = type.indexOf('/'); slash >= 0) {
        module = type.left(slash);
        name = type.mid(slash + 1);
    } else {
        module = module_of(type);
    }
    // Built from the resolved module, so "Model" and "QtQuick3D/Model" share one component. For
    // "QtQuick.Particles/Emitter" the split gives module "QtQuick.Particles" and name "Emitter",
    // and the source becomes "import QtQuick.Particles" followed by "Emitter {}".
    const QString key = module + '/' + name;
    const QByteArray qml = QStringLiteral("import %1\n%2 {}\n").arg(module, name).toUtf8();
    return instantiate(component_for(key, qml, QUrl()), name, parent, props);
}

QObject* SceneFactory::create_from_file(const QUrl& url, QObject* parent, const QVariantMap& props) {
    const QString key = url.toString();
    return instantiate(component_for(key, {}, url), key, parent, props);
}

QObject* SceneFactory::create_from_qml(const QByteArray& qml, QObject* parent, const QVariantMap& props) {
    const QString key = QStringLiteral("qml:") + QString::fromUtf8(qml);
    return instantiate(component_for(key, qml, QUrl()), QStringLiteral("inline declaration"), parent, props);
}

QString SceneFactory::type_name(const QObject* obj) {
    if (!obj) return QStringLiteral("(null)");
    const QMetaObject* mo = obj->metaObject();
    // A declaration with QML properties gets a generated class; name its base.
    while (mo && QByteArray(mo->className()).contains("_QML")) mo = mo->superClass();
    QString n = QString::fromLatin1(mo ? mo->className() : obj->metaObject()->className());
    // The longer prefix has to come first: "QQuick3DModel" becomes "Model", while trying "QQuick"
    // first would leave "3DModel". "QQuickText" fails the first prefix and becomes "Text". The
    // length check keeps a name that consists of the prefix alone from turning empty.
    for (const char* prefix : {"QQuick3D", "QQuick"}) {
        if (n.startsWith(QLatin1String(prefix)) && n.size() > int(qstrlen(prefix))) {
            n = n.mid(int(qstrlen(prefix)));
            break;
        }
    }
    return n;
}

bool SceneFactory::has(QObject* obj, const QString& name) {
    return obj && QQmlProperty(obj, name, qmlContext(obj)).isValid();
}

bool SceneFactory::set(QObject* obj, const QString& name, const QVariant& value) {
    if (!obj) {
        SceneDiagnostics::report(QStringLiteral("set \"%1\" on a null object").arg(name));
        return false;
    }
    QQmlProperty prop(obj, name, qmlContext(obj));
    // isValid() also accepts signal handler names such as "onClicked"; isProperty() rules those
    // out, since they take no value.
    if (!prop.isValid() || !prop.isProperty()) {
        SceneDiagnostics::report(QStringLiteral("%1 has no property \"%2\"").arg(type_name(obj), name));
        return false;
    }
    if (!prop.isWritable()) {
        SceneDiagnostics::report(QStringLiteral("%1: property \"%2\" is read-only").arg(type_name(obj), name));
        return false;
    }
    // QQmlProperty::write quietly turns a value it cannot convert into the
    // type's default for some types; check convertibility first.
    const QMetaType want = prop.propertyMetaType();
    bool ok = true;
    // The trial conversion is skipped where it would tell nothing or refuse something the write
    // can handle: empty values, QVariant properties, equal types, object pointers, lists and
    // enumerations. Those go straight to write(), whose result decides.
    if (value.isValid() && want.isValid() && want != QMetaType::fromType<QVariant>() &&
        value.metaType() != want && !(want.flags() & QMetaType::PointerToQObject) &&
        prop.propertyTypeCategory() != QQmlProperty::List && !(want.flags() & QMetaType::IsEnumeration)) {
        // convert() changes the value in place, so it runs on a copy and write() still gets the
        // original.
        QVariant probe = value;
        ok = probe.convert(want);
        // A string that is not a number converts to 0 with convert() == false
        // only for some types; numbers need an explicit check.
        if (ok && value.typeId() == QMetaType::QString &&
            (want.id() == QMetaType::Double || want.id() == QMetaType::Float ||
             want.id() == QMetaType::Int)) {
            // Example: "7" for an int property converts and parses, so it is written; "abc" leaves
            // ok false, so write() is skipped and the property keeps its old value.
            value.toString().toDouble(&ok);
        }
    }
    if (ok) ok = prop.write(value);
    if (!ok) {
        SceneDiagnostics::report(QStringLiteral("%1: writing %2 to property \"%3\" (%4) failed")
                                     .arg(type_name(obj),
                                          QString::fromLatin1(value.typeName() ? value.typeName() : "null"), name,
                                          QString::fromLatin1(want.name() ? want.name() : "?")));
    }
    return ok;
}

bool SceneFactory::set_all(QObject* obj, const QVariantMap& props) {
    bool ok = true;
    // set() stands on the left of && so that it runs for each entry even after one has failed;
    // swapped round, the first failure would stop the remaining writes.
    for (auto it = props.begin(); it != props.end(); ++it) ok = set(obj, it.key(), it.value()) && ok;
    return ok;
}

QVariant SceneFactory::get(QObject* obj, const QString& name) {
    if (!obj) {
        SceneDiagnostics::report(QStringLiteral("get \"%1\" on a null object").arg(name));
        return {};
    }
    QQmlProperty prop(obj, name, qmlContext(obj));
    if (!prop.isValid()) {
        SceneDiagnostics::report(QStringLiteral("%1 has no property \"%2\"").arg(type_name(obj), name));
        return {};
    }
    return prop.read();
}

bool SceneFactory::append(QObject* obj, const QString& list_property, QObject* item) {
    QQmlListReference ref(obj, list_property.toUtf8().constData());
    if (!ref.isValid() || !ref.canAppend()) {
        SceneDiagnostics::report(
            QStringLiteral("%1 has no list property \"%2\"").arg(type_name(obj), list_property));
        return false;
    }
    // The list refuses an item that does not fit its element type, such as a material offered to a
    // list of joints.
    if (!ref.append(item)) {
        SceneDiagnostics::report(QStringLiteral("%1: list \"%2\" does not take a %3")
                                     .arg(type_name(obj), list_property, type_name(item)));
        return false;
    }
    return true;
}

bool SceneFactory::clear_list(QObject* obj, const QString& list_property) {
    QQmlListReference ref(obj, list_property.toUtf8().constData());
    if (!ref.isValid() || !ref.canClear()) {
        SceneDiagnostics::report(
            QStringLiteral("%1 has no clearable list \"%2\"").arg(type_name(obj), list_property));
        return false;
    }
    return ref.clear();
}

int SceneFactory::list_count(QObject* obj, const QString& list_property) {
    QQmlListReference ref(obj, list_property.toUtf8().constData());
    if (!ref.isValid()) {
        SceneDiagnostics::report(QStringLiteral("%1 has no list property \"%2\"").arg(type_name(obj), list_property));
        // Zero stands both for an empty list and for an unknown one; only the unknown one leaves a
        // report.
        return 0;
    }
    return int(ref.count());
}

bool SceneFactory::connect(QObject* obj, const char* signal_name, QObject* context,
                           std::function<void(const QVariantList&)> fn) {
    if (!obj) {
        SceneDiagnostics::report(QStringLiteral("connect \"%1\" on a null object").arg(signal_name));
        return false;
    }
    const QMetaObject* mo = obj->metaObject();
    QMetaMethod signal;
    // The search goes by name alone and takes the lowest index, so base class signals come first,
    // and of several overloads the first declared is the one connected.
    for (int i = 0; i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        if (m.methodType() == QMetaMethod::Signal && m.name() == signal_name) {
            signal = m;
            break;
        }
    }
    if (!signal.isValid()) {
        SceneDiagnostics::report(QStringLiteral("%1 has no signal \"%2\"").arg(type_name(obj), signal_name));
        return false;
    }
    // The relay belongs to the context, or to the sender when there is none, and dies with it; Qt
    // then removes the connection by itself.
    auto* relay = new SignalRelay(context ? context : obj, signal, std::move(fn));
    // A relay owned by another object would outlive the sender, so it is told to go when the
    // sender does. deleteLater() defers that to the event loop.
    if (context && context != obj) QObject::connect(obj, &QObject::destroyed, relay, &QObject::deleteLater);
    // The first index after QObject's own methods. QObject::qt_metacall() subtracts that same
    // number, so the call reaches the relay as id 0.
    const int slot_index = QObject::staticMetaObject.methodCount();  // our one dynamic slot
    if (!QMetaObject::connect(obj, signal.methodIndex(), relay, slot_index)) {
        SceneDiagnostics::report(QStringLiteral("%1: connecting \"%2\" failed").arg(type_name(obj), signal_name));
        delete relay;
        return false;
    }
    return true;
}

// Tries each method of that name until one accepts the arguments. A void method returns an empty
// QVariant on success, so the result alone does not tell success from failure; the report does.
QVariant SceneFactory::invoke(QObject* obj, const char* method, const QVariantList& args) {
    if (!obj) return {};
    const QMetaObject* mo = obj->metaObject();
    for (int i = 0; i < mo->methodCount(); ++i) {
        const QMetaMethod m = mo->method(i);
        // The count must match exactly. A method with default arguments is still found by a
        // shorter call, because moc lists a separate entry for each shorter form.
        if (m.name() != method || m.parameterCount() != args.size()) continue;
        // Copied afresh for each candidate, since a failed attempt may already have converted some
        // of the arguments. The copy also has to outlive the call, because ga points into it.
        QVariantList conv = args;
        bool ok = true;
        std::array<QGenericArgument, 10> ga{};
        for (int a = 0; a < conv.size() && a < 10; ++a) {
            if (!conv[a].convert(m.parameterMetaType(a))) ok = false;
            ga[a] = QGenericArgument(conv[a].typeName(), conv[a].constData());
        }
        if (!ok) continue;
        QVariant ret;
        const QMetaType rt = m.returnMetaType();
        // Makes a default value of the return type as storage for the result, which the method
        // then overwrites through gr.
        if (rt.isValid() && rt.id() != QMetaType::Void) ret = QVariant(rt, nullptr);
        QGenericReturnArgument gr;
        if (ret.isValid()) gr = QGenericReturnArgument(rt.name(), ret.data());
        // A direct call runs the method before invoke() returns, so ret is filled by then and the
        // pointers to the local arguments stay valid.
        if (m.invoke(obj, Qt::DirectConnection, gr, ga[0], ga[1], ga[2], ga[3], ga[4], ga[5], ga[6], ga[7],
                     ga[8], ga[9])) {
            return ret;
        }
    }
    SceneDiagnostics::report(QStringLiteral("%1: cannot invoke \"%2\" with %3 arguments")
                                 .arg(type_name(obj), method)
                                 .arg(args.size()));
    return {};
}

void SceneFactory::reparent(QObject* obj, QObject* parent) { attach(obj, parent); }

void SceneFactory::clear_cache() {
    Cache& c = cache();
    // The components are deleted here while the engine stays, so the map must be emptied right
    // after. The next create() of a type compiles it again.
    qDeleteAll(c.components);
    c.components.clear();
}

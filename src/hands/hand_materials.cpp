/*
 * Turns hand style records, ring records and plain colours into the material objects that the
 * hand, its sleeve and its jewellery are drawn with. Each function gathers a property map and
 * takes one of two routes: surfaces with their own shader go through custom_or_plain or, for the
 * glow, a similar branch, while the rest go straight to a principled material. Both routes end in
 * a Scene factory call that is handed the caller's owner and comes back as a bare QObject pointer.
 * No state is kept between calls, so a later change of opacity or dissolve has to be made on the
 * returned object or by building another one.
 */
#include "hand_materials.h"

#include <QUrl>
#include <QVector3D>
#include <QVector4D>

#include "hand_mesh_builder.h"
#include "resource_locator.h"
#include "scene_handles.h"

// These paths carry no extension, because declaration_url appends it: "shaders/hand_jade_body" is
// looked up as "shaders/hand_jade_body.qml". The same short form is what shader_exists expects.
const QString HandMaterials::SLEEVE_SHADER = QStringLiteral("shaders/hand_sleeve_dissolve");
const QString HandMaterials::SKIN_SHADER = QStringLiteral("shaders/hand_skin_sss");
const QString HandMaterials::JADE_SHADER = QStringLiteral("shaders/hand_jade_body");
const QString HandMaterials::GLOW_SHADER = QStringLiteral("shaders/table_glow");

namespace {

// An empty URL is the signal for a missing declaration; the fallback branches and shader_exists
// all test for it.
QUrl declaration_url(const QString& shader) { return ResourceLocator::url(shader + QStringLiteral(".qml")); }

QObject* principled(QObject* owner, const QVariantMap& props) {
    return Scene::principled_material(owner, props).object();
}

// The custom material of a shader, or a principled stand-in in `fallback`
// colour when its declaration is missing.
QObject* custom_or_plain(const QString& shader, QObject* owner, const QVariantMap& props, const QColor& fallback) {
    const QUrl url = declaration_url(shader);
    if (url.isEmpty()) return principled(owner, {{QStringLiteral("baseColor"), fallback}});
    return Scene::material_from_file(url, owner, props).object();
}

// Multiplies each colour channel, 0 to 1, by the energy and ignores alpha. With energy 0.22 a
// channel of 255 gives 0.22 and one of 51 gives 0.2 * 0.22 = 0.044. An energy above 1 can push a
// channel past 1, which a vector can hold and a QColor would not.
QVector3D emission(const QColor& c, double energy) {
    return QVector3D(float(c.redF() * energy), float(c.greenF() * energy), float(c.blueF() * energy));
}

// Shared base for both sleeve layers, so they dissolve over the same extent and span. The values
// describe the opaque main sleeve, with sheer_amount at 0; gauze() overrides what differs.
QVariantMap sleeve_props(const HandStyleRecord& s, bool dissolve, double opacity) {
    return {{QStringLiteral("primary_color"), s.sleeve_primary},
            {QStringLiteral("trim_color"), s.sleeve_trim},
            {QStringLiteral("sheer_amount"), 0.0},
            {QStringLiteral("brocade_strength"), s.sleeve_brocade},
            {QStringLiteral("use_world_dissolve"), dissolve},
            {QStringLiteral("table_half_extent"), 5.45},
            {QStringLiteral("dissolve_span"), 1.65},
            {QStringLiteral("global_opacity"), opacity}};
}

}  // namespace

bool HandMaterials::shader_exists(const QString& path) { return !declaration_url(path).isEmpty(); }

QObject* HandMaterials::sleeve(const HandStyleRecord& s, bool dissolve, double opacity, QObject* owner) {
    return custom_or_plain(SLEEVE_SHADER, owner, sleeve_props(s, dissolve, opacity), s.sleeve_primary);
}

// Starts from the main sleeve's map and relies on insert replacing an existing key: primary_color
// and sheer_amount are overwritten, the other keys are added. The lightened colour also serves as
// the fallback, so the two layers still differ in tint without the shader.
QObject* HandMaterials::gauze(const HandStyleRecord& s, bool dissolve, double opacity, QObject* owner) {
    QVariantMap p = sleeve_props(s, dissolve, opacity);
    const QColor light = HandMeshBuilder::lighten(s.sleeve_primary, 0.14);
    p.insert(QStringLiteral("primary_color"), light);
    p.insert(QStringLiteral("sheer_amount"), s.sleeve_sheer);
    p.insert(QStringLiteral("sheen_strength"), 0.78);
    p.insert(QStringLiteral("roughness_val"), 0.34);
    // the gauze lets the sleeve inside show through: it writes no depth
    p.insert(QStringLiteral("depthDrawMode"), 0);  // Material.OpaqueOnlyDepthDraw
    return custom_or_plain(SLEEVE_SHADER, owner, p, light);
}

QObject* HandMaterials::skin(const HandStyleRecord& s, bool dissolve, double opacity, QObject* owner) {
    // The mode number selects the surface inside the skin shader, so it must stay in step with the
    // shader's own numbering. Any other hand_surface string, including an empty one, gives mode 0.
    int mode = 0;
    if (s.hand_surface == QLatin1String("velvet_glove")) mode = 1;
    else if (s.hand_surface == QLatin1String("obsidian_half_glove")) mode = 2;
    return custom_or_plain(SKIN_SHADER, owner,
                           {{QStringLiteral("surface_mode"), mode},
                            {QStringLiteral("is_gltf_rig"), true},
                            {QStringLiteral("base_color"), s.hand_albedo},
                            {QStringLiteral("sss_blush_color"), s.hand_sss},
                            {QStringLiteral("accent_color"), s.sleeve_trim},
                            {QStringLiteral("sss_strength"), s.hand_sss_strength},
                            {QStringLiteral("roughness_val"), s.hand_roughness},
                            {QStringLiteral("use_world_dissolve"), dissolve},
                            {QStringLiteral("table_half_extent"), 6.95},
                            {QStringLiteral("global_opacity"), opacity}},
                           s.hand_albedo);
}

// Jade takes the custom shader and other rings a principled material, so metallic, roughness and
// clearcoat go in under different names on each side. The jade back colour is derived from the
// ring's own colour, lightened first and then scaled down.
QObject* HandMaterials::ring_body(const RingRecord& r, QObject* owner) {
    if (r.is_jade) {
        return custom_or_plain(JADE_SHADER, owner,
                               {{QStringLiteral("jade_color"), r.color},
                                {QStringLiteral("back_color"),
                                 HandMeshBuilder::scaled(HandMeshBuilder::lighten(r.color, 0.32), 0.55)},
                                {QStringLiteral("rim_strength"), 0.35},
                                {QStringLiteral("rim_tint"), 0.55},
                                {QStringLiteral("roughness_val"), r.roughness},
                                {QStringLiteral("metalness_val"), r.metallic},
                                {QStringLiteral("clearcoat_val"), r.clearcoat}},
                               r.color);
    }
    return principled(owner, {{QStringLiteral("baseColor"), r.color},
                              {QStringLiteral("metalness"), r.metallic},
                              {QStringLiteral("roughness"), r.roughness},
                              {QStringLiteral("clearcoatAmount"), r.clearcoat},
                              {QStringLiteral("clearcoatRoughnessAmount"), 0.08}});
}

QObject* HandMaterials::ring_stone(const RingRecord& r, const QColor& albedo, QObject* owner) {
    // a copy of the body material in the stone's colour, glowing a little
    if (r.is_jade) {
        // Calls ring_body again for a separate object, so recolouring the stone leaves the band's
        // material alone. Only jade_color is replaced; back_color keeps the value derived from
        // r.color.
        QObject* m = ring_body(r, owner);
        SceneFactory::set(m, QStringLiteral("jade_color"), albedo);
        if (SceneFactory::has(m, QStringLiteral("emission_energy")))
            SceneFactory::set(m, QStringLiteral("emission_energy"), 0.22);
        else
            SceneFactory::set(m, QStringLiteral("baseColor"), albedo);
        return m;
    }
    return principled(owner, {{QStringLiteral("baseColor"), albedo},
                              {QStringLiteral("metalness"), r.metallic},
                              {QStringLiteral("roughness"), r.roughness},
                              {QStringLiteral("clearcoatAmount"), r.clearcoat},
                              {QStringLiteral("clearcoatRoughnessAmount"), 0.08},
                              {QStringLiteral("emissiveFactor"), emission(albedo, 0.22)}});
}

QObject* HandMaterials::gold(const QColor& albedo, double metallic, double roughness, double clearcoat, QObject* owner) {
    return principled(owner, {{QStringLiteral("baseColor"), albedo},
                              {QStringLiteral("metalness"), metallic},
                              {QStringLiteral("roughness"), roughness},
                              {QStringLiteral("clearcoatAmount"), clearcoat}});
}

// Metalness is not set, so it stays at the principled material's default; energy 0 gives a black
// emissive factor and thus no glow.
QObject* HandMaterials::gem(const QColor& albedo, double roughness, double clearcoat, double energy, QObject* owner) {
    return principled(owner, {{QStringLiteral("baseColor"), albedo},
                              {QStringLiteral("roughness"), roughness},
                              {QStringLiteral("clearcoatAmount"), clearcoat},
                              {QStringLiteral("emissiveFactor"), emission(albedo, energy)}});
}

QObject* HandMaterials::pearl(const QColor& albedo, QObject* owner) {
    return principled(owner, {{QStringLiteral("baseColor"), albedo},
                              {QStringLiteral("roughness"), 0.14},
                              {QStringLiteral("metalness"), 0.08},
                              {QStringLiteral("clearcoatAmount"), 0.96}});
}

QObject* HandMaterials::rosewood(QObject* owner) {
    return principled(owner, {{QStringLiteral("baseColor"), QColor(0x3e, 0x12, 0x10)},
                              {QStringLiteral("roughness"), 0.22},
                              {QStringLiteral("metalness"), 0.05},
                              {QStringLiteral("clearcoatAmount"), 0.88},
                              {QStringLiteral("clearcoatRoughnessAmount"), 0.12}});
}

// Unlike ring_body, the back colour comes from a separate brighter green, not from the jade colour
// itself. The fallback is the plain jade colour.
QObject* HandMaterials::bead_jade(QObject* owner) {
    const QColor jade(0x1e, 0x7a, 0x5c);
    return custom_or_plain(JADE_SHADER, owner,
                           {{QStringLiteral("jade_color"), jade},
                            {QStringLiteral("back_color"), HandMeshBuilder::scaled(QColor(0x4a, 0xde, 0x80), 0.45)},
                            {QStringLiteral("rim_strength"), 0.3},
                            {QStringLiteral("rim_tint"), 0.55},
                            {QStringLiteral("roughness_val"), 0.16},
                            {QStringLiteral("metalness_val"), 0.0},
                            {QStringLiteral("clearcoat_val"), 0.92}},
                           jade);
}

QObject* HandMaterials::matte(const QColor& albedo, double roughness, QObject* owner) {
    return principled(owner, {{QStringLiteral("baseColor"), albedo}, {QStringLiteral("roughness"), roughness}});
}

QObject* HandMaterials::contact_shadow(QObject* texture, QObject* owner) {
    // Unlit and blended, so the shadow keeps its dark tint whatever the lights do. Writing no
    // depth keeps this thin layer from hiding things drawn after it.
    QVariantMap p{{QStringLiteral("lighting"), 0 /* NoLighting */},
                  {QStringLiteral("alphaMode"), 2 /* Blend */},
                  {QStringLiteral("baseColor"), QColor::fromRgbF(0.01f, 0.015f, 0.035f, 1.0f)},
                  {QStringLiteral("depthDrawMode"), 2 /* NeverDepthDraw */}};
    // Without a texture the flat colour covers the whole mesh evenly. A QObject pointer does not
    // convert to QVariant implicitly, hence fromValue.
    if (texture) p.insert(QStringLiteral("baseColorMap"), QVariant::fromValue(texture));
    return principled(owner, p);
}

QObject* HandMaterials::glow(const QColor& color, double alpha, const QColor& emission_color, double energy,
                             QObject* owner) {
    const QUrl url = declaration_url(GLOW_SHADER);
    if (url.isEmpty()) {
        QColor c = color;
        c.setAlphaF(float(alpha));
        return principled(owner, {{QStringLiteral("baseColor"), c},
                                  {QStringLiteral("lighting"), 0 /* NoLighting */},
                                  {QStringLiteral("blendMode"), 1 /* Screen */}});
    }
    // Here alpha travels as the fourth component of glow_color, while the emission colour is
    // passed unscaled with its energy beside it, unlike the premultiplied emissiveFactor of the
    // principled materials.
    return Scene::material_from_file(
               url, owner,
               {{QStringLiteral("glow_color"),
                 QVector4D(float(color.redF()), float(color.greenF()), float(color.blueF()), float(alpha))},
                {QStringLiteral("emission"),
                 QVector3D(float(emission_color.redF()), float(emission_color.greenF()), float(emission_color.blueF()))},
                {QStringLiteral("emission_energy"), energy},
                {QStringLiteral("edge_soft"), 1.0}})
        .object();
}

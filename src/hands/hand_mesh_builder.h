#pragma once
// HandMeshBuilder: the procedural parts of a hand avatar. Sleeve tubes are
// lofted from per-style profiles and cached for the run (shared by every
// avatar, never changed once built); ring and bead bracelet nodes are built
// anew for each call and owned by the caller.
//
// The cached sleeves are Qt Quick 3D geometries, which draw only in the
// window that first showed them: the cache also forgets them when a
// SceneWindow goes. Forgetting never deletes a mesh an avatar still shows.
//
// The mesh data (profiles, the loft, primitives, the ring's part list) is
// public and window-free, for tests and for callers that want the shapes.
#include <QColor>
#include <QString>
#include <QVector3D>
#include <QVector4D>

#include <optional>
#include <vector>

#include "hand_style_config.h"
#include "scene_geometry.h"
#include "scene_handles.h"

class QMatrix4x4;

struct ProfileRing {
    double z = 0;
    double cx = 0, cy = 0;
    double rx = 0, ry = 0;
    double arch = 0;
    double pleat_amp = 0, pleat_freq = 5;
    double drape_y = 0;
    std::optional<double> v;  // default: index / max(1, count - 1)
};

// One part of a ring: a primitive, its size, its place on the ring node and
// which material it wears.
struct RingPart {
    enum class Shape { Cylinder, Torus, Box, Prism, Sphere };
    enum class Material { Body, Gold, Gem, Pearl, Stone };
    QString name;        // "band", "rim", "crest", "gem", "leaf", "pearl", "bezel", "dial", "bar", "stone"
    Shape shape = Shape::Cylinder;
    // Cylinder: top radius, bottom radius, height, sides. Torus: inner,
    // outer radius, rings, ring segments. Box and prism: size x, y, z.
    // Sphere: radius, height, sides, rings.
    QVector4D dims;
    QVector3D position;
    QVector3D euler;  // degrees
    Material material = Material::Body;
    QColor color;     // gem, pearl and stone colours (the body and gold use the record's)
};

class HandMeshBuilder {
public:
    static constexpr int SLEEVE_SEGMENTS = 28;
    static constexpr double FEMALE_SLEEVE_SCALE = 0.88;

    // Forgets every cached sleeve (meshes already placed stay valid).
    static void clear_caches();
    // The cached sleeve of the key "sleeve_<style>_<gender>_<0|1>", built
    // on first use. Any gender other than "female" is male.
    static SceneGeometry* get_sleeve_mesh(const QString& sleeve_style, const QString& gender, bool outer_gauze = false);
    static QString sleeve_key(const QString& sleeve_style, const QString& gender, bool outer_gauze);
    static int cached_mesh_count();

    // A new node "EquippedRing3D": the ring centred on its origin, band axis
    // along z, ornament toward +y, for a finger of that radius.
    static SceneNode build_ring_node(const RingRecord& ring_def, double finger_radius, QObject* parent = nullptr);
    // A new node "WristRosewoodBeads": fourteen beads around an elliptical
    // wrist in the node's xy plane, with the tassel under "BeadTasselPivot".
    static SceneNode build_rosewood_beads_node(double wrist_rx, double wrist_ry, QObject* parent = nullptr);

    // ---- data
    static std::vector<ProfileRing> sleeve_profile(const QString& sleeve_style, const QString& gender, bool outer_gauze);
    // Lofts the rings into one open tube of `segments` around; its outer
    // surface is the front face whichever way the profile runs.
    static SceneGeometry::Subset loft_organic_tube(const std::vector<ProfileRing>& rings, int segments);
    static std::vector<RingPart> ring_parts(const RingRecord& ring_def, double finger_radius);
    // Where a bracelet's beads, spacers and tassel pivot sit.
    struct BeadLayout {
        std::vector<QVector3D> beads;     // 14, bead 10 the jade head bead
        std::vector<QVector3D> spacers;   // 2
        std::vector<double> spacer_roll;  // degrees about z
        QVector3D tassel_pivot;
    };
    static BeadLayout bead_layout(double wrist_rx, double wrist_ry);
    static constexpr int HEAD_BEAD = 10;

    // Primitives appended to a subset through a transform (axis along y for
    // cylinders and tori, as built).
    static void append_cylinder(SceneGeometry::Subset& s, double top_r, double bottom_r, double height, int sides,
                                const QMatrix4x4& xf);
    static void append_torus(SceneGeometry::Subset& s, double inner_r, double outer_r, int rings, int segments,
                             const QMatrix4x4& xf);
    static void append_sphere(SceneGeometry::Subset& s, double radius, double height, int sides, int rings,
                              const QMatrix4x4& xf);
    static void append_box(SceneGeometry::Subset& s, const QVector3D& size, const QMatrix4x4& xf);
    static void append_prism(SceneGeometry::Subset& s, const QVector3D& size, const QMatrix4x4& xf);

    // c + (1 - c) k on red, green and blue; alpha kept.
    static QColor lighten(const QColor& c, double k);
    // All four channels times k.
    static QColor scaled(const QColor& c, double k);

    static const QString JADE_SHADER;  // "shaders/hand_jade_body"
};

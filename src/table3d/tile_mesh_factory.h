#pragma once
// TileMeshFactory: every picture of a tile. The tile's dimensions, the three
// shared procedural meshes (lying, standing, the thicker rack tile), the
// porcelain face material that paints the engraving from the tile atlas, the
// lacquered back material, the shared gold seal material and the 2D tile
// card. Static only; its caches live for the run and clear_caches() empties
// them.
//
// Meshes have exactly two surfaces, always in this order: 0 the ivory layer
// (bind the porcelain material), 1 the back layer (bind the back material).
// In Qt Quick 3D a Model's materials list binds by surface index, so callers
// append [porcelain, back] to the Model's materials.
//
// Per-instance data of instanced rivers and walls: a porcelain material made
// with use_instance_custom reads the instance's custom data (the fourth
// argument of QQuick3DInstancing::calculateTableEntry, INSTANCE_DATA in the
// shader) as r = atlas index, g = gold flag, b = highlight amount, a = the
// walls' layer shade.
//
// The shared meshes, atlas textures and seal material are Qt Quick 3D
// objects, which belong to the window whose scene first shows them: the
// caches forget them when a SceneWindow is destroyed, so the next window
// gets its own. Two windows open at once cannot share them: one that shows
// tiles while another already did clears the caches first.
#include <QColor>
#include <QImage>
#include <QPointer>
#include <QSizeF>
#include <QString>

#include <vector>

#include "scene_geometry.h"
#include "tile_mesh_data.h"

class QObject;
class QQuickItem;
class QQuick3DObject;

struct TileAtlasTextures {
    // Texture objects (QtQuick3D Texture) shared by every porcelain material;
    // each may be null when its file is missing.
    QObject* albedo = nullptr;
    QObject* normal = nullptr;
    QObject* roughness = nullptr;
};

class TileMeshFactory {
public:
    // ---- dimensions, world units (the table scales its tiles by 0.7)
    static constexpr double TILE_W = 0.62;
    static constexpr double TILE_D = 0.84;
    static constexpr double TILE_H_IVORY = 0.19;
    static constexpr double TILE_H_BACK = 0.1;
    static constexpr double TILE_H_IVORY_HAND = 0.228;
    static constexpr double TILE_H_BACK_HAND = 0.122;
    static constexpr double BEVEL = 0.04;
    static constexpr double CORNER_R = 0.08;
    // Plane of the standing tiles' face.
    static constexpr double STANDING_FACE_Z = 0.195;

    // ---- atlas layout
    static constexpr int ATLAS_COLUMNS = 8;
    static constexpr double ATLAS_CELL_U = 256.0 / 2048.0;
    static constexpr double ATLAS_CELL_V = 340.0 / 2048.0;
    static const QString ATLAS_ALBEDO_PATH;     // "assets/tiles/tile_atlas_albedo.png"
    static const QString ATLAS_NORMAL_PATH;
    static const QString ATLAS_ROUGHNESS_PATH;
    static const QString MEDALLION_PATH;        // "assets/textures/tile_back_medallion.png"
    static const QString GOLD_SEAL_PATH;        // "assets/textures/gold_tile_seal.png"
    static const QString PORCELAIN_SHADER;      // "shaders/tile_porcelain_pbr"

    // ---- shared meshes (never change them)
    static SceneGeometry* get_flat_tile_mesh();
    static SceneGeometry* get_standing_tile_mesh();
    static SceneGeometry* get_hand_tile_mesh();
    // The data a shared mesh was built from (for the standing mesh, which is
    // turned from the lying one, and for tests).
    static const TileMeshData& flat_mesh_data();
    // A new geometry of the data: corners equal in every attribute share one
    // vertex, so the cap, bevel and wall keep hard edges.
    static SceneGeometry* make_geometry(const TileMeshData& data, QQuick3DObject* parent = nullptr);

    // ---- materials
    // A new porcelain face material (CustomMaterial) with the atlas bound
    // (the shared textures, or the given ones); the caller parents/owns it.
    // Null only when the shader declaration is missing from the resources.
    static QObject* create_porcelain_material(bool use_instance_custom = false,
                                              const TileAtlasTextures* textures = nullptr);
    // A new PrincipledMaterial in the tile back's colour darkened by 6 %,
    // clear-coated; with the medallion unless for the rack. An empty id means
    // the current setting tile_back_id.
    static QObject* create_back_material(const QString& tile_back_id = {}, bool for_hand_rack = false);
    // The one shared unshaded, alpha-blended seal material.
    static QObject* create_gold_seal_material();
    static TileAtlasTextures get_atlas_textures();
    // A View3D that goes while the window stays (a cinematic's own view)
    // must not show the shared objects: Qt 6.4 ties them to the scene that
    // first shows them, and once that scene is gone they crash the next
    // view that shows them. Such a view builds its own, under `parent`:
    // atlas textures, a seal material and a copy of a shared mesh.
    static TileAtlasTextures make_atlas_textures(QObject* parent);
    static QObject* make_gold_seal_material(QObject* parent);
    static SceneGeometry* copy_geometry(SceneGeometry* shared, QQuick3DObject* parent);

    // ---- 2D
    // A new card item that mimics a tile, for interface rows; ignores the
    // pointer.
    static QQuickItem* make_2d_tile_widget(const QString& kind, bool is_gold = false,
                                           const QSizeF& sz = QSizeF(30, 42), QQuickItem* parent = nullptr);
    // The atlas albedo as an image (for the 2D card), null when missing.
    static QImage atlas_image();
    // Pixel rectangle of a kind's cell in an atlas image of the given size,
    // inset 4 % of the cell width on every side (the 2D card's region).
    static QRectF atlas_card_region(const QString& kind, const QSize& atlas_size);

    static void clear_caches();

    // ---- mesh building (public for tests and for callers that need a mesh
    // of other thicknesses)
    struct OutlinePoint {
        double x, z;    // position in the (x, z) plane
        double nx, nz;  // outward normal
    };
    // Closed outline of a rounded rectangle: 4 quarter arcs of s segments
    // (s + 1 points each, both ends), starting at the (-, -) corner.
    static std::vector<OutlinePoint> rounded_ring_2d_with_normals(double a, double b, double r, int s = 4);
    static void append_beveled_slab(TileSurface& out, double w, double h, double d, double y0, double e,
                                    bool mark_face, bool bevel_bottom);
    static TileMeshData build_flat_mesh_data(double ivory_h, double back_h);
    static TileMeshData rotate_flat_to_standing(const TileMeshData& flat, double ivory_h, double back_h);
    // Per-corner tangents (xyz, handedness w) from positions, normals and the
    // first UV set, smoothed over corners that share position and normal.
    static void generate_tangents(TileSurface& s);

private:
    static QPointer<SceneGeometry> _flat_mesh;
    static QPointer<SceneGeometry> _standing_mesh;
    static QPointer<SceneGeometry> _hand_mesh;
    static TileAtlasTextures _atlas;
    static QPointer<QObject> _atlas_albedo_guard;
    static QPointer<QObject> _seal_material;
    static QImage _atlas_image;
};

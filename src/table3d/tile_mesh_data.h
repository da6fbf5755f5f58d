#pragma once
// Mesh data of a tile while it is built: surfaces of unshared triangle
// corners in Qt's winding (counter-clockwise seen from the side the normal
// points to). TileMeshFactory turns it into a SceneGeometry with one subset
// per surface.
#include <QVector2D>
#include <QVector3D>
#include <QVector4D>

#include <vector>

struct TileSurface {
    // One entry per triangle corner; every three make a triangle.
    std::vector<QVector3D> positions;
    std::vector<QVector3D> normals;
    std::vector<QVector2D> uv;
    std::vector<QVector2D> flags;     // second UV set: (face cap, ivory top)
    std::vector<QVector4D> tangents;  // xyz direction, w handedness; empty when none

    int triangle_count() const { return int(positions.size() / 3); }
    void add_corner(const QVector3D& p, const QVector3D& n, const QVector2D& t, const QVector2D& f) {
        positions.push_back(p);
        normals.push_back(n);
        uv.push_back(t);
        flags.push_back(f);
    }
};

struct TileMeshData {
    std::vector<TileSurface> surfaces;
};

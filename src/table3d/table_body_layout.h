#pragma once
// The table body's pieces as data: the boxes of the frame and apron with
// their material, centre and size, the corner studs, and the triangle mesh
// of every piece of one material merged into one (nothing reads a single
// piece, so each material draws in one call). Pure: no scene objects.
//
// Texture coordinates come from the world position (wood × 0.24, apron ×
// 0.16, brass × 0.24), projected on each face's plane with u along the
// piece's grain, so boxes that overlap (the aprons at the corners) show the
// same texel where their faces coincide.
#include <QString>
#include <QVector2D>
#include <QVector3D>
#include <QVector4D>

#include <vector>

class TableBodyLayout {
public:
    enum class Material { Wood, Lip, Brass, Apron };

    struct Box {
        QString piece;
        Material material;
        QVector3D size;
        QVector3D centre;
    };
    struct Stud {
        QVector3D centre;
        float top_radius, bottom_radius, height;
        int sides;
    };
    struct Vertex {
        QVector3D position;
        QVector3D normal;
        QVector2D uv;
        QVector4D tangent;  // xyz along u, w handedness
    };
    struct Mesh {
        std::vector<Vertex> vertices;
        std::vector<quint32> indices;
        QVector3D min, max;
    };

    static constexpr float HALF_W = 7.8f;
    static constexpr float HALF_D = 5.2f;
    // The lips' inner faces: the felt inside them is left open.
    static constexpr float LIP_INNER_X = 7.755f;
    static constexpr float LIP_INNER_Z = 5.155f;
    // The outer trims' outer faces would lie in the rails' outer faces; they
    // are pushed out this far so the two never fight for the same pixels.
    static constexpr float OUTER_TRIM_PUSH = 0.002f;
    static constexpr float WOOD_UV_SCALE = 0.24f;
    static constexpr float APRON_UV_SCALE = 0.16f;
    static constexpr float BRASS_UV_SCALE = 0.24f;

    // Every box in build order: rails, aprons, outer trims, felt lips, inner
    // trims, felt-edge inlays, rail-top bands, then the corner brackets and
    // straps of the corners (-x, -z), (-x, +z), (+x, -z), (+x, +z).
    static const std::vector<Box>& boxes();
    // The three studs of each corner, in the same corner order.
    static const std::vector<Stud>& studs();

    static float uv_scale(Material m);
    // All boxes (and, for brass, the studs) of one material as one mesh.
    static Mesh mesh(Material m);
    static void append_box(Mesh& out, const Box& box);
    static void append_stud(Mesh& out, const Stud& stud, float uv_scale);
};

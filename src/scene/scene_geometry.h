#pragma once
// A triangle mesh built in C++: positions, normals, two UV sets, optional
// tangents (with their handedness sign), and named subsets that the Model's
// materials bind to in order. Front faces wind counter-clockwise seen from
// the side the normal points to (Qt Quick 3D's convention).
//
// A skinned geometry also carries four joint indices (4 x I32, indices into
// the Model's Skin joint list) and four weights (4 x F32) per vertex.
#include <QQuick3DGeometry>
#include <QString>
#include <QVector2D>
#include <QVector3D>
#include <QVector4D>

#include <array>
#include <optional>
#include <vector>

class SceneGeometry : public QQuick3DGeometry {
    Q_OBJECT
public:
    struct Vertex {
        QVector3D position;
        QVector3D normal;
        QVector2D uv0;
        QVector2D uv1;
        QVector4D tangent;  // xyz direction, w handedness (+1 / -1)
        // Skinned geometry only.
        std::array<qint32, 4> joints{};
        QVector4D weights;
    };
    struct Subset {
        QString name;
        std::vector<Vertex> vertices;
        std::vector<quint32> indices;  // local to the subset's vertices; empty: 0..n-1
        bool has_tangents = false;
    };

    explicit SceneGeometry(QQuick3DObject* parent = nullptr);

    // Replaces the whole mesh. Each subset keeps its own vertices.
    void set_subsets(std::vector<Subset> subsets);
    // Whether the vertices' joints and weights are passed on (set it before
    // set_subsets, or the next set_subsets applies it).
    void set_skinned(bool on) { _skinned = on; }
    bool skinned() const { return _skinned; }
    const std::vector<Subset>& subsets() const { return _subsets; }
    // Hands the data to the renderer again. Qt 6.4 drops a geometry's
    // uploaded data once the last model showing it goes and does not send
    // it again by itself: a cached mesh put on a new model after that must
    // be resent, or the model draws nothing (a hidden model counts as
    // gone). The same buffers go again, no copy.
    void resend();
    // Puts this mesh on a model: a mesh shown before is resent, since Qt
    // may have dropped it while nothing showed it.
    void put_on(QObject* model);
    // Bounds used for culling and the shadow map; instanced geometry that
    // spreads over the table should be given bounds covering its instances.
    void override_bounds(const QVector3D& min, const QVector3D& max);
    QVector3D bounds_min() const { return _min; }
    QVector3D bounds_max() const { return _max; }
    int triangle_count() const;

private:
    void rebuild();
    std::vector<Subset> _subsets;
    bool _shown_before = false;
    bool _skinned = false;
    std::optional<std::pair<QVector3D, QVector3D>> _bounds_override;
    QVector3D _min, _max;
};

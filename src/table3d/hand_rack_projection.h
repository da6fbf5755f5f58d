#pragma once
// The rack's own projection and hit test. The rack is a child of the
// camera, so where a point of one of its tiles lands on screen depends only
// on the rack's and the tile's transforms, the vertical field of view and
// the viewport: no window, no scene graph, no allocation.
//
// Transforms compose as Qt Quick 3D composes a node's: translate, then
// rotate (yaw about y after pitch about x after roll about z, the order of
// QQuaternion::fromEulerAngles), then scale.
#include <QMatrix4x4>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QVector3D>

#include <span>

// A tile node's transform inside the rack.
struct RackTilePose {
    QVector3D pos;
    float pitch = 0, yaw = 0, roll = 0;  // radians
    QVector3D scale{1, 1, 1};
};

class HandRackProjection {
public:
    HandRackProjection() = default;
    // viewport in logical pixels; rack_pos in camera space, rack pitch about x.
    HandRackProjection(const QSizeF& viewport, double fov_deg, const QVector3D& rack_pos, double rack_pitch_deg);

    static QMatrix4x4 node_matrix(const RackTilePose& pose);
    // rack space -> camera space
    const QMatrix4x4& rack_matrix() const { return _rack; }
    // camera space -> window pixels (y down); a point behind the camera
    // lands far off screen.
    QPointF project_camera(const QVector3D& p) const;
    QPointF project_rack(const QVector3D& p) const { return project_camera(_rack.map(p)); }
    // A point in a tile's mesh units -> window pixels.
    QPointF project_mesh(const QMatrix4x4& node_in_rack, const QVector3D& mesh_point) const {
        return project_camera(_rack.map(node_in_rack.map(mesh_point)));
    }
    QSizeF viewport() const { return _viewport; }

private:
    QSizeF _viewport{1280, 720};
    double _tan_half = 1;
    double _aspect = 16.0 / 9.0;
    QMatrix4x4 _rack;
};

namespace HandRackHitTest {
// Pixels the box reaches beyond the tile.
inline constexpr double SIDE_PX = 2, ABOVE_PX = 14, BELOW_PX = 24;

// The screen box in which a press counts as on this tile: from its resting
// foot (even while lifted) to the top of its back, widened as above. lift
// is how far the node stands above its resting height.
QRectF tile_box(const HandRackProjection& proj, const RackTilePose& node, double lift);

// Of the boxes holding the point, the one whose centre is horizontally
// nearest wins; on a tie the lower index. -1 when none holds it.
int pick(std::span<const QRectF> boxes, const QPointF& point);
}  // namespace HandRackHitTest

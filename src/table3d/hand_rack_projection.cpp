/*
 * Carries points of a tile's mesh through the tile and rack transforms to window pixels, and
 * builds from them the boxes that decide which tile a press hits. tile_box bounds four projected
 * corners and pads the result; pick returns the index of a box, so the boxes must be in the order
 * of the caller's tiles.
 */
#include "hand_rack_projection.h"

#include <QQuaternion>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "hand_rack_layout.h"

namespace {
constexpr float RAD_TO_DEG = float(180.0 / std::numbers::pi);
}

HandRackProjection::HandRackProjection(const QSizeF& viewport, double fov_deg, const QVector3D& rack_pos,
                                       double rack_pitch_deg)
    : _viewport(viewport) {
    // The same fallback as in fit_hand_rack, so layout and projection agree on the viewport.
    if (_viewport.width() <= 1 || _viewport.height() <= 1)
        _viewport = QSizeF(HandRackGeom::FALLBACK_W, HandRackGeom::FALLBACK_H);
    _tan_half = std::tan(fov_deg * std::numbers::pi / 360.0);
    _aspect = _viewport.width() / _viewport.height();
    // Translating first in code means a point is pitched about the rack's own origin and then
    // moved, so the pitch does not swing the rack away from rack_pos.
    _rack.translate(rack_pos);
    _rack.rotate(float(rack_pitch_deg), 1, 0, 0);
}

QMatrix4x4 HandRackProjection::node_matrix(const RackTilePose& pose) {
    QMatrix4x4 m;
    m.translate(pose.pos);
    m.rotate(QQuaternion::fromEulerAngles(pose.pitch * RAD_TO_DEG, pose.yaw * RAD_TO_DEG, pose.roll * RAD_TO_DEG));
    m.scale(pose.scale);
    return m;
}

// The depth floor keeps a point at or behind the camera from dividing by zero or flipping sides. A
// point on the axis has ndc (0, 0) and lands at (640, 360) in a 1280 x 720 viewport.
QPointF HandRackProjection::project_camera(const QVector3D& p) const {
    // the camera looks down -z; depth is -z
    const double depth = std::max(1e-6, double(-p.z()));
    const double ndc_x = p.x() / (depth * _tan_half * _aspect);
    const double ndc_y = p.y() / (depth * _tan_half);
    return {(ndc_x + 1.0) * 0.5 * _viewport.width(), (1.0 - ndc_y) * 0.5 * _viewport.height()};
}

namespace HandRackHitTest {

QRectF tile_box(const HandRackProjection& proj, const RackTilePose& node, double lift) {
    namespace G = HandRackGeom;
    const QMatrix4x4 m = HandRackProjection::node_matrix(node);
    // the resting foot: a lifted tile still answers where it stood
    const float foot_y = float(-std::max(0.0, lift) / G::TILE_SCALE_Y);
    const float hw = float(G::MESH_W / 2);
    const QPointF pts[4] = {proj.project_mesh(m, {-hw, foot_y, float(G::MESH_FACE_Z)}),
                            proj.project_mesh(m, {hw, foot_y, float(G::MESH_FACE_Z)}),
                            proj.project_mesh(m, {-hw, float(G::MESH_H), float(G::MESH_BACK_Z)}),
                            proj.project_mesh(m, {hw, float(G::MESH_H), float(G::MESH_BACK_Z)})};
    double x0 = pts[0].x(), x1 = x0, y0 = pts[0].y(), y1 = y0;
    for (const QPointF& p : pts) {
        x0 = std::min(x0, p.x()), x1 = std::max(x1, p.x());
        y0 = std::min(y0, p.y()), y1 = std::max(y1, p.y());
    }
    return QRectF(QPointF(x0 - SIDE_PX, y0 - ABOVE_PX), QPointF(x1 + SIDE_PX, y1 + BELOW_PX));
}

int pick(std::span<const QRectF> boxes, const QPointF& point) {
    int best = -1;
    double best_d = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const QRectF& b = boxes[i];
        // edges count as inside
        if (point.x() < b.left() || point.x() > b.right() || point.y() < b.top() || point.y() > b.bottom()) continue;
        const double d = std::abs(b.center().x() - point.x());
        // The strict comparison keeps the lower index on a tie: with centres at 100 and 140, a
        // point at 120 stays with the first.
        if (best < 0 || d < best_d) best = int(i), best_d = d;
    }
    return best;
}

}  // namespace HandRackHitTest

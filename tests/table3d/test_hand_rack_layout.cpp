#include <QtTest>

#include <cmath>
#include <numbers>

#include "hand_rack_layout.h"
#include "hand_rack_projection.h"

// The rack's layout and fit, its own projection and its hit test: pure
// functions, checked without a window. Screen points are cross-checked
// against Qt's own perspective matrix, an independent path to the pixels.
namespace G = HandRackGeom;

namespace {

HandRackLayoutInput hand_of(int n, bool drawn, QSizeF vp = {1280, 720}, std::optional<double> fov = 34.0) {
    HandRackLayoutInput in;
    in.viewport = vp;
    in.fov_deg = fov;
    in.hand_count = n;
    in.has_drawn = drawn;
    return in;
}

// A PENG and a concealed kong (first and fourth tiles face down).
std::vector<HandRackLayoutInput::MeldTile> peng_and_kong() {
    return {{0, false}, {0, false}, {0, false}, {1, true}, {1, false}, {1, false}, {1, true}};
}

// Window pixel of a rack-space point through QMatrix4x4::perspective.
QPointF reference_pixel(const QVector3D& rack_pt, const QVector3D& rack_pos, QSizeF vp, double fov) {
    QMatrix4x4 proj;
    proj.perspective(float(fov), float(vp.width() / vp.height()), 0.1f, 100.0f);
    QMatrix4x4 rack;
    rack.translate(rack_pos);
    rack.rotate(float(G::BASE_RACK_PITCH_DEG), 1, 0, 0);
    const QVector3D ndc = proj.map(rack.map(rack_pt));
    return {(ndc.x() + 1) / 2 * vp.width(), (1 - ndc.y()) / 2 * vp.height()};
}

}  // namespace

class TestHandRackLayout : public QObject {
    Q_OBJECT
private slots:
    void a_full_hand_stands_centred_at_table_scale() {
        const HandRackLayout l = fit_hand_rack(hand_of(16, false));
        QVERIFY(std::abs(l.ppu - 258.2) < 0.1);
        QCOMPARE(l.rack_pos, QVector3D(0, -1.178f, -4.56f));
        QCOMPARE(l.hand_gap, G::HAND_GAP);
        const double total = 16 * 0.22196 + 15 * 0.0055;
        QVERIFY(std::abs(l.total_width - total) < 1e-9);
        QVERIFY(std::abs(l.hand.front().base_pos.x() - (-total / 2 + 0.22196 / 2)) < 1e-6);
        QVERIFY(std::abs(l.hand.back().base_pos.x() + l.hand.front().base_pos.x()) < 1e-6);
        // outer tiles turn toward the middle, no more than 0.052
        QVERIFY(l.hand.front().base_rot_y > 0 && l.hand.back().base_rot_y < 0);
        QVERIFY(std::abs(l.hand.front().base_rot_y) <= 0.052f + 1e-7f);
        QCOMPARE(l.hand[7].shadow_pos, QVector3D(l.hand[7].base_pos.x() + 0.006f, -0.004f, 0.018f));
    }

    void the_drawn_tile_stands_apart_raised_and_nearer() {
        const HandRackLayout l = fit_hand_rack(hand_of(17, true));
        const QVector3D last = l.hand[16].base_pos, prev = l.hand[15].base_pos;
        QVERIFY(std::abs((last.x() - prev.x()) - (0.22196 + 0.0055 + 0.048)) < 1e-6);
        QCOMPARE(last.y(), 0.008f);
        QCOMPARE(last.z(), 0.012f);
        QCOMPARE(prev.y(), 0.0f);
        // a lone drawn tile gets no gap
        const HandRackLayout one = fit_hand_rack(hand_of(1, true));
        QVERIFY(std::abs(one.hand[0].base_pos.x()) < 1e-7);
        QCOMPARE(one.drawn_gap, 0.0);
    }

    void the_melds_row_follows_after_the_lane() {
        HandRackLayoutInput in = hand_of(10, false);
        in.meld_tiles = peng_and_kong();
        const HandRackLayout l = fit_hand_rack(in);
        const double hand_right = l.hand.back().base_pos.x() + 0.22196 / 2;
        QVERIFY(std::abs(l.melds[0].base_pos.x() - 0.1731288 / 2 - hand_right - 0.068) < 1e-6);
        // within a meld 0.0035, between melds 0.032
        QVERIFY(std::abs(l.melds[1].base_pos.x() - l.melds[0].base_pos.x() - (0.1731288 + 0.0035)) < 1e-6);
        QVERIFY(std::abs(l.melds[3].base_pos.x() - l.melds[2].base_pos.x() - (0.1731288 + 0.032)) < 1e-6);
        // the kong's outer tiles turned round, their backs in the plane of the faces
        for (int k : {3, 6}) {
            QVERIFY(std::abs(l.melds[size_t(k)].base_pos.z() - 0.0116064f) < 1e-6f);
            QVERIFY(std::abs(l.melds[size_t(k)].base_rot_y - std::numbers::pi) < 0.046);
        }
        QCOMPARE(l.melds[4].base_pos.z(), 0.0f);
        QVERIFY(std::abs(l.melds[4].base_rot_y) < 0.046f);
        const double melds = 7 * 0.1731288 + 5 * 0.0035 + 0.032;
        QVERIFY(std::abs(l.total_width - (10 * 0.22196 + 9 * 0.0055 + 0.068 + melds)) < 1e-9);
    }

    // Widths across the fit boundary, 16 tiles at 34°: room to spare, a
    // partial squeeze that fits exactly, the floors reached, and overflow.
    void fit_table() {
        struct Row {
            const char* name;
            double width;
            bool melds;
            const char* expect;
        };
        const Row rows[] = {
            {"full", 1000, false, "full"},         {"partial", 985, false, "partial"},
            {"floors", 975, false, "floors"},      {"overflow", 900, false, "overflow"},
            {"melds partial", 1324, true, "partial"}, {"melds overflow", 1100, true, "overflow"},
        };
        for (const Row& r : rows) {
            HandRackLayoutInput in = hand_of(16, false, {r.width, 720});
            if (r.melds) in.meld_tiles = peng_and_kong();
            const HandRackLayout l = fit_hand_rack(in);
            const double px = 1 / l.ppu;
            const QString what = QString::fromLatin1(r.name);
            const QString expect = QString::fromLatin1(r.expect);
            QVERIFY2(std::abs(l.available - (r.width - 48) / l.ppu) < 1e-9, qPrintable(what));
            // the tiles never shrink: neighbours stand one tile plus the gap apart
            QVERIFY2(std::abs(l.hand[1].base_pos.x() - l.hand[0].base_pos.x() - (0.22196 + l.hand_gap)) < 1e-6,
                     qPrintable(what));
            if (expect == "full") {
                QCOMPARE(l.hand_gap, G::HAND_GAP);
                QVERIFY2(l.total_width <= l.available, qPrintable(what));
            } else if (expect == "partial") {
                QVERIFY2(l.hand_gap < G::HAND_GAP && l.hand_gap > px, qPrintable(what));
                QVERIFY2(std::abs(l.total_width - l.available) < 1e-9, qPrintable(what + " does not fit exactly"));
                if (r.melds) {
                    // every kind of gap moved the same share toward its floor
                    const double t_hand = (G::HAND_GAP - l.hand_gap) / (G::HAND_GAP - px);
                    const double t_lane = (G::LANE_GAP - l.lane_gap) / (G::LANE_GAP - 12 * px);
                    const double t_group = (G::GROUP_GAP - l.group_gap) / (G::GROUP_GAP - 8 * px);
                    QVERIFY2(std::abs(t_hand - t_lane) < 1e-9 && std::abs(t_hand - t_group) < 1e-9, qPrintable(what));
                    // 1 px is more than 0.0035 at this scale: the meld gap has nothing to give
                    QCOMPARE(l.meld_gap, G::MELD_GAP);
                }
            } else {
                QVERIFY2(std::abs(l.hand_gap - px) < 1e-12, qPrintable(what + " hand gap not at 1 px"));
                if (r.melds) {
                    QVERIFY2(std::abs(l.lane_gap - 12 * px) < 1e-12, qPrintable(what));
                    QVERIFY2(std::abs(l.group_gap - 8 * px) < 1e-12, qPrintable(what));
                    // 1 px is more than 0.0035 at this scale: the meld gap has nothing to give
                    QCOMPARE(l.meld_gap, G::MELD_GAP);
                }
                QVERIFY2(l.total_width >= l.available - 1e-9, qPrintable(what));
            }
            // always centred: overflow spills over both sides alike
            const double left = l.hand.front().base_pos.x() - 0.22196 / 2;
            QVERIFY2(std::abs(left + l.total_width / 2) < 1e-6, qPrintable(what));
        }
    }

    void margins_and_fallbacks() {
        struct Row {
            const char* name;
            QSizeF vp;
            std::optional<double> fov;
            QMarginsF safe;
            double ppu;         // expected
            double x_px, y_px;  // expected rack offset in pixels
        };
        const double ppu34 = 360 / (std::tan(17 * std::numbers::pi / 180) * 4.56);
        const double ppu31 = 360 / (std::tan(15.5 * std::numbers::pi / 180) * 4.56);
        const Row rows[] = {
            {"desktop", {1280, 720}, 34.0, {}, ppu34, 0, 0},
            {"notch left", {1280, 720}, 34.0, {60, 0, 30, 20}, ppu34, 15, 20},
            {"small margins count as 24", {1280, 720}, 34.0, {10, 0, 4, 0}, ppu34, 0, 0},
            {"no camera", {1280, 720}, std::nullopt, {}, ppu31, 0, 0},
            {"no viewport", {0, 0}, 34.0, {}, ppu34, 0, 0},
            {"one pixel high", {1280, 1}, 34.0, {}, ppu34, 0, 0},
        };
        for (const Row& r : rows) {
            HandRackLayoutInput in = hand_of(16, false, r.vp, r.fov);
            in.safe_margins = r.safe;
            const HandRackLayout l = fit_hand_rack(in);
            QVERIFY2(std::abs(l.ppu - r.ppu) < 1e-6, r.name);
            QVERIFY2(std::abs(l.rack_pos.x() * l.ppu - r.x_px) < 1e-3, r.name);
            QVERIFY2(std::abs((l.rack_pos.y() - G::BASE_RACK_Y) * l.ppu - r.y_px) < 1e-3, r.name);
            if (r.vp.height() <= 1) QCOMPARE(l.viewport, QSizeF(1280, 720));
        }
        // the rows stand centred between the two side margins on screen
        HandRackLayoutInput in = hand_of(16, false);
        in.safe_margins = {80, 0, 24, 0};
        const HandRackLayout l = fit_hand_rack(in);
        const HandRackProjection proj(l.viewport, l.fov_deg, l.rack_pos, G::BASE_RACK_PITCH_DEG);
        const QPointF a = proj.project_rack(l.hand.front().base_pos - QVector3D(0.11098f, 0, 0));
        const QPointF b = proj.project_rack(l.hand.back().base_pos + QVector3D(0.11098f, 0, 0));
        QVERIFY(std::abs((a.x() - 80) - (1280 - 24 - b.x())) < 0.5);
    }

    void the_projection_matches_qt_perspective() {
        for (const QSizeF vp : {QSizeF(1280, 720), QSizeF(1000, 720), QSizeF(720, 1280)}) {
            const QVector3D pos(0.1f, -1.1f, -4.56f);
            const HandRackProjection proj(vp, 34, pos, G::BASE_RACK_PITCH_DEG);
            for (const QVector3D p : {QVector3D(0, 0, 0), QVector3D(-1.6f, 0.3f, 0.07f), QVector3D(2.1f, -0.05f, -0.3f)}) {
                const QPointF got = proj.project_rack(p), want = reference_pixel(p, pos, vp, 34);
                QVERIFY2(QLineF(got, want).length() < 0.01, qPrintable(QString("%1,%2").arg(got.x()).arg(want.x())));
            }
        }
        // a node's transform: translate, then yaw after pitch after roll, then scale
        RackTilePose pose;
        pose.pos = {0.3f, 0.1f, 0.05f};
        pose.pitch = -0.4f;
        pose.yaw = 0.05f;
        pose.roll = 0.1f;
        pose.scale = G::tile_scale();
        QMatrix4x4 ref;
        ref.translate(pose.pos);
        ref.rotate(float(pose.yaw * 180 / std::numbers::pi), 0, 1, 0);
        ref.rotate(float(pose.pitch * 180 / std::numbers::pi), 1, 0, 0);
        ref.rotate(float(pose.roll * 180 / std::numbers::pi), 0, 0, 1);
        ref.scale(pose.scale);
        const QVector3D mesh(0.31f, 0.84f, -0.155f);
        QVERIFY((HandRackProjection::node_matrix(pose).map(mesh) - ref.map(mesh)).length() < 1e-5f);
    }

    // Boxes: the resting foot to the top of the back, 2 px wider at the
    // sides, 14 px above and 24 px below; a point 1 px inside an edge hits,
    // 1 px outside misses.
    void hit_boxes_and_their_edges() {
        const HandRackLayout l = fit_hand_rack(hand_of(16, false));
        const HandRackProjection proj(l.viewport, 34, l.rack_pos, G::BASE_RACK_PITCH_DEG);
        std::vector<QRectF> boxes;
        std::vector<RackTilePose> poses;
        for (const HandRackSlot& s : l.hand) {
            RackTilePose p;
            p.pos = s.base_pos;
            p.yaw = s.base_rot_y;
            p.scale = G::tile_scale();
            poses.push_back(p);
            boxes.push_back(HandRackHitTest::tile_box(proj, p, 0));
        }
        // a middle tile (turned least): edges from Qt's perspective
        const int i = 8;
        const QMatrix4x4 m = HandRackProjection::node_matrix(poses[i]);
        const auto ref = [&](float x, float y, float z) {
            return reference_pixel(m.map(QVector3D(x, y, z)), l.rack_pos, l.viewport, 34);
        };
        const double foot = std::max(ref(-0.31f, 0, 0.195f).y(), ref(0.31f, 0, 0.195f).y());
        const double top = std::min(ref(-0.31f, 0.84f, -0.155f).y(), ref(0.31f, 0.84f, -0.155f).y());
        const double left = std::min(ref(-0.31f, 0, 0.195f).x(), ref(-0.31f, 0.84f, -0.155f).x());
        const double right = std::max(ref(0.31f, 0, 0.195f).x(), ref(0.31f, 0.84f, -0.155f).x());
        const double cx = (left + right) / 2, cy = (foot + top) / 2;
        struct Probe {
            const char* name;
            QPointF p;
            int want;
        };
        const Probe probes[] = {
            {"below inside", {cx, foot + 23}, i},     {"below outside", {cx, foot + 25}, -1},
            {"above inside", {cx, top - 13}, i},      {"above outside", {cx, top - 15}, -1},
            {"middle", {cx, cy}, i},
        };
        for (const Probe& pr : probes)
            QVERIFY2(HandRackHitTest::pick(boxes, pr.p) == pr.want,
                     qPrintable(QString("%1: got %2").arg(pr.name).arg(HandRackHitTest::pick(boxes, pr.p))));
        // the sides: alone, 1 px inside the widened edge hits and 1 px outside misses
        const std::vector<QRectF> alone{boxes[size_t(i)]};
        QCOMPARE(HandRackHitTest::pick(alone, {left - 1, cy}), 0);
        QCOMPARE(HandRackHitTest::pick(alone, {left - 3, cy}), -1);
        QCOMPARE(HandRackHitTest::pick(alone, {right + 1, cy}), 0);
        QCOMPARE(HandRackHitTest::pick(alone, {right + 3, cy}), -1);

        // neighbours' boxes overlap: the nearer centre wins, a tie the lower index
        const QRectF a = boxes[size_t(i)], b = boxes[size_t(i + 1)];
        QVERIFY(a.right() > b.left());
        QCOMPARE(HandRackHitTest::pick(boxes, {b.left() + 0.5, cy}), i);
        QCOMPARE(HandRackHitTest::pick(boxes, {a.right() - 0.5, cy}), i + 1);
        const double mid = (a.center().x() + b.center().x()) / 2;
        QCOMPARE(HandRackHitTest::pick(boxes, {mid, cy}), i);

        // a lifted tile still answers at its resting foot
        RackTilePose lifted = poses[size_t(i)];
        lifted.pos += QVector3D(0, 0.155f, 0);
        const QRectF lb = HandRackHitTest::tile_box(proj, lifted, 0.155);
        QVERIFY(std::abs(lb.bottom() - a.bottom()) < 1.0);
        QVERIFY(lb.top() < a.top() - 20);
    }
};

QTEST_APPLESS_MAIN(TestHandRackLayout)
#include "test_hand_rack_layout.moc"

// Table3DScene: the final-hand reveal. Each seat's hand stands in a row on
// its wall line and falls face up in a cascade, seat after seat and tile
// after tile; the viewer's melds lie beside the row.
//
// A hand tile falls about its own back-bottom edge, not about its origin:
// the standing mesh's back face lies at z = -0.095, so a turn about the
// origin would swing the back below the felt and sink the fallen tile a
// third of its thickness. Each tile hangs under a pivot node on the row's
// pivot line, offset so its back-bottom edge is the pivot's axis; fallen,
// it lies on the felt with its body between the pivot line and the centre.
#include <QEasingCurve>
#include <QQuick3DObject>

#include "audio_manager.h"
#include "dozidez_avezo.h"
#include "fuzhou_evaluator.h"
#include "game_clock.h"
#include "hand_3d_rack.h"
#include "label_3d.h"
#include "scene_instancing.h"
#include "table_3d_scene.h"

#include "hand_avatar_3d.h"
#include "table_layout.h"
#include "tile_mesh_factory.h"
#include "tween.h"

void Table3DScene::_set_walls_visible(bool v) {
    if (_wall_mm) _wall_mm.set_visible(v && wall_instancing() && wall_instancing()->count() > 0);
    if (_wall_gold_tile) _wall_gold_tile.set_visible(v);
    if (!v)
        for (SceneModel& s : _wall_shadows) s.set_visible(false);
}

void Table3DScene::leave_reveal(const PlayerView& view) {
    _showing_reveal = false;
    _clear_node_children(_reveal_root);
    _reveal_nodes_by_rel.clear();
    _set_walls_visible(true);
    _update_tile_walls(view);
    if (Hand3DRack* rack = hand_rack()) rack->set_visible(true);
    emit reveal_state_changed(false);
}

void Table3DScene::play_final_hand_reveal(const std::vector<FinalHand>& all_final_hands, int viewer_seat,
                                          const QString& gold_kind, bool is_draw_round) {
    _showing_reveal = true;
    _clear_node_children(_opponents_root);
    _opp_stand_nodes_by_rel.clear();
    _clear_node_children(_reveal_root);
    _reveal_nodes_by_rel.clear();
    if (Hand3DRack* rack = hand_rack()) rack->set_visible(false);
    _set_walls_visible(false);
    emit reveal_state_changed(true);
    if (AudioManager* a = audio()) a->play_sfx(QStringLiteral("reveal_cascade"));
    if (!_reveal_root) return;

    std::vector<Meld> viewer_melds;
    if (_last_view)
        if (const SeatView* me = TableLayout::seat_at(*_last_view, viewer_seat)) viewer_melds = me->melds;
    const auto rows = TableLayout::reveal_rows(all_final_hands, viewer_seat, gold_kind.toStdString(), is_draw_round,
                                               viewer_melds);
    for (const TableLayout::RevealRow& row : rows) {
        std::vector<SceneModel>& nodes = _reveal_nodes_by_rel[row.rel];
        SceneNode pivot = Scene::node(_reveal_root.object());
        pivot.object()->setObjectName(QStringLiteral("RevealSeat%1").arg(row.rel));
        pivot.set_position(TableLayout::seat_point(QVector3D(0, 0.004f, TableLayout::REVEAL_PIVOT_Z), row.rel))
            .set_rotation(TableLayout::seat_rotation(row.rel));
        SceneNode flip = Scene::node(pivot.object());
        flip.object()->setObjectName(QStringLiteral("FlipGroup"));
        const float s = row.tile_scale;
        for (const TableLayout::RevealHandTile& t : row.hand) {
            SceneNode fall = Scene::node(flip.object());
            fall.set_position({t.x, 0, 0});
            SceneModel tile = Scene::model(fall.object());
            tile.set_geometry(TileMeshFactory::get_standing_tile_mesh());
            if (QObject* face = TileMeshFactory::create_porcelain_material(false)) {
                face->setParent(tile.object());
                SceneObject(face)
                    .set("tile_index", double(FuzhouEvaluator::kind_to_atlas_index(t.tile.kind)))
                    .set("is_gold", t.gold ? 1.0 : 0.0)
                    .set("highlight_amount", t.winning ? 0.9 : 0.0);
                tile.add_material(face);
            }
            if (_back_mat) tile.add_material(_back_mat);
            tile.set_shadows(true, true);
            // the back-bottom edge on the fall pivot's axis
            tile.set_position({0, 0, -TableLayout::STANDING_BACK_Z * s}).set_scale(s);
            if (t.gold) _attach_standing_gold_seal(tile);
            nodes.push_back(tile);
            if (_clock) {
                Tween* tw = _clock->create_tween();
                tw->bind_to(fall.object());
                tw->tween_property(fall.object(), "eulerRotation", QVector3D(-90, 0, 0), TableLayout::REVEAL_FLIP_TIME)
                    .set_delay(t.delay)
                    .set_easing(QEasingCurve::OutExpo);
            } else {
                fall.set_euler({-90, 0, 0});
            }
        }
        for (const TableLayout::RevealMeldTile& m : row.melds) {
            SceneModel tile = _create_single_flat_tile(QString::fromStdString(m.kind), m.gold, false, m.face_down,
                                                       _reveal_root.object());
            tile.set_position(TableLayout::seat_point(m.seat_position, row.rel))
                .set_rotation(m.face_down ? TableLayout::face_down_rotation(row.rel) : TableLayout::seat_rotation(row.rel))
                .set_scale(s);
            nodes.push_back(tile);
        }
        if (row.sweep)
            if (HandAvatar3D* a = get_hand_avatar(row.rel))
                a->play_reveal_sweep_motion(
                    TableLayout::seat_point(QVector3D(row.sweep_from_x, 0.35f, TableLayout::REVEAL_PIVOT_Z), row.rel),
                    TableLayout::seat_point(QVector3D(row.sweep_to_x, 0.35f, TableLayout::REVEAL_PIVOT_Z), row.rel),
                    row.rel, row.sweep_time);
        if (row.ready_mark) {
            Label3D::Style st;
            st.font = DozidezAvezo::get_font();
            st.font_size = 46;
            st.pixel_size = 0.0055;
            st.color = QColor("#fde047");
            st.outline_color = QColor("#050a14");
            st.outline_size = 10;
            st.billboard = true;
            auto* mark = new Label3D(pivot.object(), st, QStringLiteral("✦ 听牌"));
            mark->node().object()->setObjectName(QStringLiteral("ReadyMark"));
            mark->set_position(TableLayout::READY_MARK_POS);
            // facing the camera: its rotation in the seat pivot's frame
            if (_camera) {
                const QQuaternion cam = _camera.get(QStringLiteral("sceneRotation")).value<QQuaternion>();
                mark->face_rotation(TableLayout::seat_rotation(row.rel).inverted() * cam);
            }
        }
    }
}

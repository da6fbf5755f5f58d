// Table3DScene: sync_view and its drawing passes (compass, rivers, the
// other seats' melds, walls, standing hands). Every pass turns the view
// into records through TableLayout and only applies them here. Rivers and
// walls rewrite their instance lists; meld, standing and indicator nodes
// are taken off the scene at once and made again.
#include <QEasingCurve>
#include <QQuick3DObject>

#include "app_config.h"
#include "fuzhou_evaluator.h"
#include "game_clock.h"
#include "hand_3d_rack.h"
#include "label_3d.h"
#include "scene_factory.h"
#include "scene_instancing.h"
#include "scene_shapes.h"
#include "table_3d_scene.h"
#include "table_layout.h"
#include "tile_mesh_factory.h"
#include "tween.h"

namespace {
QString qs(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

// The view is stored even when empty, which makes set_discard_ghost hide the ghost and
// set_highlight_kind skip its redraw; the nodes already drawn stay. The passes depend on their
// order: rivers and melds come first because the standing hands read the meld extents, and walls
// come before the reveal check, which may hide them again.
void Table3DScene::sync_view(const std::optional<PlayerView>& view) {
    _last_view = view;
    if (!view) return;
    const PlayerView& v = *view;
    const TileKind gold = TableLayout::gold_of(v);
    const int turn_rel = TableLayout::rel_of(v.current_turn_seat, v.viewer_seat);

    // compass texts, gold tile, winds and scores
    if (_compass_rem_label) _compass_rem_label->set_text(TableLayout::remaining_text(v.remaining_live_tiles));
    if (_compass_round_label) _compass_round_label->set_text(TableLayout::round_text(v.round_number, v.dealer_streak));
    if (_compass_gold_tile) {
        // With no gold kind yet the tile is hidden and its material keeps its old index unseen.
        _compass_gold_tile.set_visible(!gold.empty());
        if (!gold.empty() && _compass_gold_mat)
            _compass_gold_mat.set("tile_index", double(FuzhouEvaluator::kind_to_atlas_index(gold))).set("is_gold", 1.0);
    }
    // r counts seats from the viewer, and the score lookup turns it back into a table seat: with
    // viewer_seat 3 and r 2, (3 + 2) % 4 gives seat 1.
    for (int r = 0; r < 4; ++r) {
        const TableLayout::WindBadgeLook look = TableLayout::wind_badge(r, v.viewer_seat, v.dealer_seat, turn_rel);
        WindBadge& b = _compass_wind_badges[size_t(r)];
        if (b.lbl) {
            b.lbl->set_color(look.label);
            b.lbl->set_text(look.text);
        }
        if (b.mat) {
            b.mat.set("base_color", look.disc);
            b.mat.set("emission_color", TableLayout::TURN_GLOW);
            // The glow colour is set on each badge; an energy of 0 is what keeps a badge dark.
            b.mat.set("emission_energy", look.glow ? TableLayout::TURN_GLOW_ENERGY : 0.0);
        }
        if (const SeatView* s = TableLayout::seat_at(v, (v.viewer_seat + r) % 4); s && _compass_score_labels[size_t(r)])
            _compass_score_labels[size_t(r)]->set_text(TableLayout::score_text(s->score));
    }
    _compass_active_rel = turn_rel;
    place_wedge(turn_rel);

    _update_rivers_and_melds(v);
    _update_tile_walls(v);

    // The reveal needs the round's end and exactly four hands; until then the ordinary table is
    // drawn.
    const bool reveal = v.phase == Phase::ROUND_END && v.all_final_hands && v.all_final_hands->size() == 4;
    if (reveal) {
        // A further sync during the reveal does not restart the cascade. It only hides the walls,
        // which _update_tile_walls has just shown again.
        if (_showing_reveal) _set_walls_visible(false);
        else play_final_hand_reveal(*v.all_final_hands, v.viewer_seat, qs(gold), v.is_draw_round);
    } else {
        // Leaving comes before the standing hands are drawn: the reveal cleared them when it
        // began, so they have to be built afresh.
        if (_showing_reveal) leave_reveal(v);
        _update_opponent_standing_hands(v);
    }

    if (Hand3DRack* rack = hand_rack()) {
        const SeatView* me = TableLayout::seat_at(v, v.viewer_seat);
        // The rack gets its melds before the view; a viewer seat that is not found gives an empty
        // list, so no old melds linger.
        rack->set_melds(me ? me->melds : std::vector<Meld>{}, qs(gold));
        rack->sync_view(v);
    }
}

void Table3DScene::place_wedge(int turn_rel) {
    if (!_compass_turn_wedge) return;
    const TableLayout::WedgePose pose = TableLayout::wedge_pose(turn_rel);
    const QVector3D euler(0, pose.yaw, 0);
    const QVector3D now = _compass_turn_wedge.position();
    // The wedge glides only from a real place on the compass. Within 0.05 of the centre, measured
    // without height, it counts as not yet placed and jumps, as it does under reduced motion,
    // without a clock or outside the scene.
    const bool glide = _clock && !reduce_motion() && _compass_turn_wedge.node() &&
                       _compass_turn_wedge.node()->parentItem() && QVector3D(now.x(), 0, now.z()).length() > 0.05f;
    // The running tween is stopped before either path; otherwise it would go on writing the
    // position and pull the wedge back towards the former seat.
    if (_compass_wedge_tw) _compass_wedge_tw->kill();
    _compass_wedge_tw.clear();
    if (!glide) {
        _compass_turn_wedge.set_position(pose.position).set_euler(euler);
        return;
    }
    Tween* tw = _clock->create_tween();
    tw->bind_to(_compass_turn_wedge.object());
    tw->tween_property(_compass_turn_wedge.object(), "position", pose.position, 0.22)
        .set_easing(QEasingCurve::OutExpo)
        .parallel()
        .tween_property(_compass_turn_wedge.object(), "eulerRotation", euler, 0.2)
        .set_easing(QEasingCurve::OutExpo);
    // Kept so the next call can stop this glide midway and start from wherever the wedge then is.
    _compass_wedge_tw = tw;
}

// Redraws rivers, last-discard arrow and the other seats' melds from one view. It also runs alone
// from set_highlight_kind, so it clears all it is about to rebuild and relies on no other pass.
void Table3DScene::_update_rivers_and_melds(const PlayerView& v) {
    // rivers: one instance list per view
    const TableLayout::Rivers rv = TableLayout::rivers(v, _highlight_kind.toStdString());
    // The arrow is switched off first and comes back only if this view has a last discard.
    _arrow_visible = false;
    if (_last_discard_arrow) _last_discard_arrow.set_visible(false);
    if (SceneInstancing* inst = river_instancing()) {
        std::vector<SceneInstancing::Instance> tiles;
        tiles.reserve(rv.tiles.size());
        for (const auto& t : rv.tiles)
            tiles.push_back({t.position, QVector3D(1, 1, 1) * TableLayout::TILE_SCALE, t.rotation, Qt::white, t.custom});
        inst->set_instances(std::move(tiles));
        _river_mm.set_visible(!rv.tiles.empty());
    }
    // The shadows are built from the same tile records, with the tile's rotation and scale but
    // their own position, so each tile has one shadow.
    if (SceneInstancing* inst = river_shadow_instancing()) {
        std::vector<SceneInstancing::Instance> shadows;
        shadows.reserve(rv.tiles.size());
        for (const auto& t : rv.tiles)
            shadows.push_back({t.shadow_position, QVector3D(1, 1, 1) * TableLayout::TILE_SCALE, t.rotation, Qt::white, {}});
        inst->set_instances(std::move(shadows));
        _river_shadow_mm.set_visible(!rv.tiles.empty());
    }
    // A negative index means no last discard. _last_discard_world then keeps its former value,
    // which play_hand_discard would still read.
    if (rv.last_index >= 0) {
        _last_discard_world = rv.tiles[size_t(rv.last_index)].position;
        _arrow_base = QVector3D(_last_discard_world.x(), 0.56f, _last_discard_world.z());
        if (_last_discard_arrow) {
            _last_discard_arrow.set_position(_arrow_base).set_visible(true);
            _arrow_visible = true;
        }
    }

    // the other seats' melds
    _clear_node_children(_melds_root);
    // Both maps are emptied along with the nodes and before the early return, so they never keep
    // handles or extents of melds just destroyed.
    _opp_meld_min_x.clear();
    _opp_meld_nodes_by_rel.clear();
    if (!_melds_root) return;
    // All meld shadows share one quad, a little larger than the tile's footprint. Its holder sits
    // under _melds_root, so the next clear removes the quad together with the models that use it.
    // Without a shadow material it stays null and no shadows are made.
    SceneGeometry* shadow_quad = nullptr;
    if (_tile_shadow_mat) {
        SceneNode holder = Scene::node(_melds_root.object());
        holder.object()->setObjectName(QStringLiteral("MeldShadowQuad"));
        shadow_quad = SceneShapes::make(SceneShapes::plane(float(TileMeshFactory::TILE_W * 1.18),
                                                           float(TileMeshFactory::TILE_D * 1.16)),
                                        holder.node());
    }
    for (const TableLayout::MeldRun& run : TableLayout::opponent_melds(v, _highlight_kind.toStdString())) {
        std::vector<SceneModel>& nodes = _opp_meld_nodes_by_rel[run.rel];
        for (const TableLayout::MeldTile& t : run.tiles) {
            SceneModel tile = _create_single_flat_tile(qs(t.kind), t.gold, t.highlighted, t.face_down, _melds_root.object());
            tile.set_position(t.position).set_rotation(t.rotation).set_scale(TableLayout::TILE_SCALE);
            nodes.push_back(tile);
            if (shadow_quad) {
                SceneModel s = Scene::model(_melds_root.object());
                s.set_geometry(shadow_quad);
                s.add_material(_tile_shadow_mat).set_shadows(false, false);
                s.set_position(t.shadow_position).set_rotation(t.shadow_rotation).set_scale(TableLayout::TILE_SCALE);
            }
        }
        // Read by _update_opponent_standing_hands and get_meld_target_world_pos; a seat without a
        // run has no entry.
        _opp_meld_min_x[run.rel] = run.min_x;
    }
}

// Also called by leave_reveal to bring the walls back. Without wall instancing the whole pass is
// skipped, shadows and indicator included.
void Table3DScene::_update_tile_walls(const PlayerView& v) {
    SceneInstancing* inst = wall_instancing();
    if (!inst) return;
    const TileKind gold = TableLayout::gold_of(v);
    const TableLayout::Walls w = TableLayout::walls(v.remaining_live_tiles, !gold.empty());
    std::vector<SceneInstancing::Instance> tiles;
    tiles.reserve(w.tiles.size());
    for (const auto& t : w.tiles)
        tiles.push_back({t.position, QVector3D(1, 1, 1) * TableLayout::TILE_SCALE, t.rotation, Qt::white, t.custom});
    inst->set_instances(std::move(tiles));
    _wall_mm.set_visible(!w.tiles.empty());
    // The loop stops at the shorter of the shadow models present and the four sides.
    for (size_t side = 0; side < _wall_shadows.size() && side < 4; ++side) {
        const TableLayout::WallShadow& sh = w.shadows[side];
        SceneModel& m = _wall_shadows[side];
        m.set_visible(sh.visible);
        // Only x is stretched, so a shadow changes in length along its wall and not in width. A
        // hidden shadow keeps its old placement.
        if (sh.visible) m.set_position(sh.position).set_rotation(sh.rotation).set_scale(QVector3D(sh.stretch, 1, 1));
    }
    // the indicator is made again, so a gold kind that changes moves no stale node
    if (_wall_gold_tile) _wall_gold_tile.destroy();
    if (w.gold_indicator) {
        _wall_gold_tile = _create_single_flat_tile(qs(gold), true, false, false, _root.object());
        _wall_gold_tile.object()->setObjectName(QStringLiteral("WallGoldTile"));
        _wall_gold_tile.set_position(w.gold_position).set_rotation(w.gold_rotation).set_scale(TableLayout::TILE_SCALE);
    }
}

// Clears before anything can return, so a view without rows leaves no old hands standing.
// _opp_meld_min_x must already belong to the same view, because the layout places the rows with
// regard to the melds.
void Table3DScene::_update_opponent_standing_hands(const PlayerView& v) {
    _clear_node_children(_opponents_root);
    _opp_stand_nodes_by_rel.clear();
    if (!_opponents_root) return;
    const auto rows = TableLayout::standing_hands(v, _opp_meld_min_x);
    if (rows.empty()) return;
    // one plain material for the hidden faces of this pass
    SceneObject hidden = Scene::principled_material(_opponents_root.object(), {{"baseColor", QColor("#7c7466")},
                                                                               {"roughness", 0.36},
                                                                               {"specularAmount", 0.28},
                                                                               {"clearcoatAmount", 0.28},
                                                                               {"clearcoatRoughnessAmount", 0.3}});
    // owned by a node of this pass, so it goes with the next clear
    SceneNode keeper = Scene::node(_opponents_root.object());
    keeper.object()->setObjectName(QStringLiteral("StandingHandMaterial"));
    // The material starts out under _opponents_root, which outlives the clear; as the keeper's
    // child it is deleted with the keeper. Left where it was, one more would pile up with each
    // sync.
    hidden.object()->setParent(keeper.object());
    for (const auto& row : rows) {
        std::vector<SceneModel>& nodes = _opp_stand_nodes_by_rel[row.rel];
        // A row carries positions and a rotation but no kinds, so the tiles of another seat's hand
        // all look alike.
        for (const QVector3D& p : row.positions) {
            SceneModel t = Scene::model(_opponents_root.object());
            t.set_geometry(TileMeshFactory::get_standing_tile_mesh());
            // The plain material takes the face's place in the list, ahead of the shared back, in
            // the same order as on the lying tiles.
            t.add_material(hidden);
            if (_back_mat) t.add_material(_back_mat);
            t.set_position(p).set_rotation(row.rotation).set_scale(TableLayout::TILE_SCALE);
            nodes.push_back(t);
        }
    }
}

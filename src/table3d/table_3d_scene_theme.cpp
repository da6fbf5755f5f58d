// Table3DScene: dressing the built table in a theme and the player's
// cosmetics.
#include <algorithm>

#include "app_config.h"
#include "hand_3d_rack.h"
#include "hand_avatar_3d.h"
#include "scene_factory.h"
#include "table_3d_scene.h"
#include "table_theme_config.h"

void Table3DScene::apply_table_theme(const QString& theme_id) {
    const TableThemeRecord theme = TableThemeConfig::get_theme(theme_id);

    // A theme pack's dynamic diorama takes the felt's place in the themes'
    // own step; every other theme frees a live one and shows felt and frame.
    if (_active_diorama) delete _active_diorama.data();
    _active_diorama.clear();
    _active_diorama_id.clear();
    if (_felt_mesh) _felt_mesh.set_visible(true);
    if (_table_frame_root) _table_frame_root.set_visible(true);

    if (_felt_mat) {
        _felt_mat.set("center_color", theme.felt_center)
            .set("edge_color", theme.felt_edge)
            .set("accent_color", theme.felt_accent);
    }
    if (_frame_wood_mat) {
        _frame_wood_mat.set("baseColor", has_wood_albedo() ? theme.frame_albedo : theme.frame_fallback)
            .set("roughness", std::max(0.36, theme.frame_roughness))
            .set("clearcoatAmount", std::min(0.45, theme.frame_clearcoat))
            .set("clearcoatRoughnessAmount", std::max(0.24, theme.frame_clearcoat_rough));
    }
    if (_frame_lip_mat) _frame_lip_mat.set("baseColor", theme.lip_albedo);
    if (_corner_brass_mat) {
        _corner_brass_mat.set("baseColor", theme.corner_metal)
            .set("metalness", theme.corner_metallic)
            .set("roughness", theme.corner_roughness);
    }
    // A borderless theme keeps the ambient layers hidden, also after a
    // ceremony un-pauses them.
    _petals_theme_hidden = theme.borderless;
    apply_petal_visibility();
}

void Table3DScene::apply_cosmetics() {
    const AppConfig* c = config();
    apply_table_theme(c ? c->tablecloth_id : QString());
    // The tile backs: the shared back material, which the compass gold tile
    // takes in place of its own so it follows later changes too; then the
    // rack's own backs. Each step skips a member that does not exist.
    if (_back_mat) {
        const QColor base = AppConfig::get_tile_back(c ? c->tile_back_id : QString()).color;
        _back_mat.set("baseColor", QColor::fromRgbF(base.redF() * 0.94f, base.greenF() * 0.94f, base.blueF() * 0.94f,
                                                    base.alphaF()));
        if (_compass_gold_tile && SceneFactory::list_count(_compass_gold_tile.object(), QStringLiteral("materials")) == 2) {
            QObject* face = _compass_gold_mat.object();
            _compass_gold_tile.clear_materials();
            if (face) _compass_gold_tile.add_material(face);
            _compass_gold_tile.add_material(_back_mat);
        }
    }
    if (Hand3DRack* rack = hand_rack()) rack->apply_tile_back_cosmetic();
    // The near seat's hand wears the player's character and ring.
    if (HandAvatar3D* a = get_hand_avatar(0); a && c) {
        _seat_char_ids[0] = c->player_character_id;
        a->apply_style(c->player_character_id, c->hand_ring_id, true);
    }
}

void Table3DScene::set_highlight_kind(const QString& kind) {
    if (kind == _highlight_kind) return;
    _highlight_kind = kind;
    if (_last_view) _update_rivers_and_melds(*_last_view);
}

// Table3DScene: dressing the built table in a theme and the player's
// cosmetics.
#include <algorithm>

#include "app_config.h"
#include "hand_3d_rack.h"
#include "hand_avatar_3d.h"
#include "scene_factory.h"
#include "table_3d_scene.h"
#include "table_diorama.h"
#include "table_theme_config.h"

namespace {

constexpr int BLEND_SOURCE_OVER = 0;  // SpriteParticle3D.SourceOver
constexpr int BLEND_SCREEN = 1;       // SpriteParticle3D.Screen: 6.4's nearest to additive

// What an ambient mode does to the layers.
struct AmbientMode {
    bool ember;  // the soft glow picture, else the petal
    bool additive;
    QVector3D gravity;
};

AmbientMode ambient_mode(const QString& mode) {
    if (mode == QLatin1String("gold_dust")) return {true, true, {0.01f, 0.04f, 0.01f}};
    if (mode == QLatin1String("tea_mist")) return {true, false, {0.02f, 0.08f, -0.02f}};
    return {false, false, {0.02f, -0.09f, 0.02f}};
}

}  // namespace

TableDiorama* Table3DScene::get_active_diorama() const { return _active_diorama.data(); }

void Table3DScene::apply_table_theme(const QString& theme_id) {
    const TableThemeRecord theme = TableThemeConfig::get_theme(theme_id);

    // A theme pack's diorama takes the felt's place when its path names a
    // behaviour of ours; a live one of the same theme is kept as it is.
    if (theme.is_dynamic_diorama && TableDiorama::is_packaged(theme.diorama_script)) {
        if (_felt_mesh) _felt_mesh.set_visible(false);
        if (_table_frame_root) _table_frame_root.set_visible(!theme.borderless);
        if (!_active_diorama || _active_diorama_id != theme.id) {
            delete _active_diorama.data();
            _active_diorama = TableDiorama::create(theme.diorama_script, _root.object(), _clock);
            _active_diorama_id = _active_diorama ? theme.id : QString();
            if (_active_diorama) {
                _active_diorama->setParent(this);
                if (_youjin_tension_active && _active_diorama->offers(TableDiorama::YoujinState))
                    _active_diorama->set_youjin_state(true, _youjin_is_gold_swim);
            }
        }
    } else {
        delete _active_diorama.data();
        _active_diorama.clear();
        _active_diorama_id.clear();
        if (_felt_mesh) _felt_mesh.set_visible(true);
        if (_table_frame_root) _table_frame_root.set_visible(true);
    }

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

    // The compass: the wedge glows in the theme's colour (its energy keeps
    // pulsing); the gold's motes take the theme's mist, through the quad's
    // own warm tint.
    if (_compass_wedge_mat) _compass_wedge_mat.set("emission_color", theme.compass_glow);
    if (_compass_gold_mist_sprite) {
        const QColor& m = theme.compass_mist;
        _compass_gold_mist_sprite.set("color", QColor::fromRgbF(float(m.redF() * 1.0), float(m.greenF() * 0.86),
                                                                float(m.blueF() * 0.46), float(m.alphaF() * 0.48)));
    }

    // The ambient layers: the mode's picture, blending and drift, in the
    // theme's tint. Without the glow picture a glowing mode falls back to
    // the petal's picture and plain blending, keeping its own drift.
    const AmbientMode mode = ambient_mode(theme.ambient_particles.isEmpty() ? QStringLiteral("sakura")
                                                                             : theme.ambient_particles);
    const bool ember = mode.ember && _ember_tex;
    const SceneObject& tex = ember ? _ember_tex : _petal_tex;
    const QColor tint = theme.particle_color.isValid() ? theme.particle_color : QColor::fromRgbF(1.0f, 0.9f, 0.95f, 0.78f);
    for (PetalLayer& l : _petal_layers) {
        if (l.sprite) {
            l.sprite.set("color", tint)
                .set("blendMode", ember && mode.additive ? BLEND_SCREEN : BLEND_SOURCE_OVER)
                .set_object("sprite", tex.object());
        }
        if (l.gravity)
            l.gravity.set("direction", mode.gravity.normalized()).set("magnitude", double(mode.gravity.length()));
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
    // hover reports arrive often and each change rebuilds the rivers
    if (kind == _highlight_kind) return;
    _highlight_kind = kind;
    if (_last_view) _update_rivers_and_melds(*_last_view);
}

/*
 * Shows the calls a player may make as a row of round seals above a countdown bar, with a tray of
 * cards for choosing among chow options. update_from_view turns a view into _specs and
 * _chi_options and rebuilds the seals; a click or a hotkey leads through choose to action_chosen,
 * and hovering or pressing sends preview_changed. Buttons carry an index into those two lists, not
 * a copy, so each handler checks its index against the current list. clear_prompt empties the
 * lists at once and lets the seals fade, and layout recomputes all positions whenever seals or
 * tray change.
 */
#include "call_prompt.h"

#include <QEasingCurve>
#include <QFile>
#include <QHoverEvent>
#include <QMouseEvent>
#include <QSysInfo>

#include <algorithm>

#include "app_config.h"
#include "audio_manager.h"
#include "dozidez_avezo.h"
#include "dozidez_avezo_stylers.h"
#include "game_clock.h"
#include "image_tint.h"
#include "scene_factory.h"
#include "scene_handles.h"
#include "styled_button.h"
#include "tile_mesh_factory.h"
#include "tween.h"
#include "ui_panel.h"

using DA = DozidezAvezo;

namespace {

// Moves each channel the fraction k of its way to white and keeps the alpha: with k = 0.18 a
// channel of 0.5 becomes 0.5 + 0.5 * 0.18 = 0.59.
QColor lightened(const QColor& c, double k) {
    return QColor::fromRgbF(float(c.redF() + (1 - c.redF()) * k), float(c.greenF() + (1 - c.greenF()) * k),
                            float(c.blueF() + (1 - c.blueF()) * k), c.alphaF());
}

// Unparenting takes the item off the screen at once. The deletion waits for the event loop,
// because this can run inside a signal handler of the very button being freed.
void free_item(QQuickItem* item) {
    if (!item) return;
    item->setParentItem(nullptr);
    item->deleteLater();
}

}  // namespace

// A seal or tray card: grows under the pointer and shows its preview, shrinks
// while held; the prompt decides what each does.
class SealButton : public StyledButton {
public:
    SealButton(CallPrompt* prompt, int index, bool tray, const QString& text, QQuickItem* parent)
        : StyledButton(text, parent), _prompt(prompt), _index(index), _tray(tray) {
        set_takes_focus(false);
        setTransformOrigin(QQuickItem::Center);
    }

protected:
    void hoverEnterEvent(QHoverEvent* e) override {
        StyledButton::hoverEnterEvent(e);
        // The prompt is held by a QPointer, so a button that outlives it only does what the base
        // class does.
        if (!_prompt) return;
        if (_tray) {
            _prompt->preview_tray(_index);
        } else {
            _prompt->scale_to(this, 1.07, 0.12, true);
            _prompt->preview_spec(_index);
        }
    }
    void hoverLeaveEvent(QHoverEvent* e) override {
        StyledButton::hoverLeaveEvent(e);
        if (!_prompt) return;
        if (!_tray) _prompt->scale_to(this, 1.0, 0.12, true);
        _prompt->end_preview(_index);
    }
    void mousePressEvent(QMouseEvent* e) override {
        StyledButton::mousePressEvent(e);
        if (!_prompt) return;
        if (_tray) {
            // Pressing sends the preview as well as hovering, so it also appears where no hover
            // comes before the press.
            _prompt->preview_tray(_index);
        } else {
            _prompt->preview_spec(_index);
            _prompt->scale_to(this, 0.92, 0.07, false);
        }
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // A seal still under the pointer goes back to 1.0, not to its hover size of 1.07.
        if (_prompt && !_tray) _prompt->scale_to(this, 1.0, 0.14, true);
        StyledButton::mouseReleaseEvent(e);
    }

private:
    QPointer<CallPrompt> _prompt;
    int _index;
    bool _tray;
};

CallPrompt::CallPrompt(QQuickItem* parent) : CallPrompt(parent, Services{}) {}

CallPrompt::CallPrompt(QQuickItem* parent, Services services) : QQuickItem(parent), _svc(services) {
    setObjectName(QStringLiteral("CallPrompt"));
    setVisible(false);
    // Settled once here; pill_text uses it when the seals are built.
    _desktop = CallSpecs::is_desktop_os(QSysInfo::productType(), QSysInfo::kernelType());

    SceneItem track = Scene::rectangle(this, QColor(0x0b, 0x0e, 0x18, 0xd0), {{"radius", 3}});
    track.object()->setObjectName(QStringLiteral("CountdownTrack"));
    _track = track.item();
    SceneItem fill = Scene::rectangle(_track, DA::GOLD_300, {{"radius", 3}});
    fill.object()->setObjectName(QStringLiteral("CountdownFill"));
    _fill = fill.item();
    _fill_sheen = DA::make_sheen_material(0.55, 1.8, 0.72, _fill);

    SceneItem row = Scene::item(this);
    row.object()->setObjectName(QStringLiteral("SealRow"));
    _row = row.item();

    auto* tray = new UiPanel(12, 10, 8, true, DA::JADE_500, this);
    tray->setObjectName(QStringLiteral("ChiTray"));
    _tray_panel = tray;
    SceneItem cards = Scene::item(tray);
    cards.object()->setObjectName(QStringLiteral("ChiTrayRow"));
    _tray_row = cards.item();
    _tray_panel->setVisible(false);
    // Must come last: layout uses the track, fill and row without null checks.
    layout();
}

// The fade's callback captures this, so the tween is stopped before the members go.
CallPrompt::~CallPrompt() {
    if (_fade) _fade->kill();
    if (_tray_fade) _tray_fade->kill();
}

GameClock* CallPrompt::clock() const { return _svc.clock ? _svc.clock : GameClock::instance(); }
AppConfig* CallPrompt::config() const { return _svc.config ? _svc.config : AppConfig::instance(); }
AudioManager* CallPrompt::audio() const { return _svc.audio ? _svc.audio : AudioManager::instance(); }

void CallPrompt::vibrate(int ms) {
    if (AppConfig* c = config(); c && c->haptics_enabled) c->vibrate(ms);
}

void CallPrompt::play_sfx(const QString& cue) {
    if (AudioManager* a = audio()) a->play_sfx(cue);
}

// ------------------------------------------------------------------ building

void CallPrompt::update_from_view(const PlayerView& view, bool suppressed) {
    // A suppressed prompt is treated like a view without calls: it fades out and forgets its
    // offer.
    if (suppressed) {
        clear_prompt();
        return;
    }
    std::vector<CallSpec> specs = CallSpecs::build_call_specs(view);
    const std::vector<ChiOption>& chi = view.available_actions.chi_options;
    const QString river = CallSpecs::river_kind(view);
    if (specs.empty()) {
        clear_prompt();
        return;
    }
    // The same offer again (another seat's answer in the same window): the
    // seals, tray and pills stay as they are.
    if (isVisible() && !_fade && specs == _specs && chi == _chi_options && river == _river_kind) return;
    // Reached when the offer differs, or when the prompt is hidden or fading out. The lists are
    // replaced before rebuild, which makes one seal per spec.
    _specs = std::move(specs);
    _chi_options = chi;
    _river_kind = river;
    _gold_kind = QString::fromStdString(view.gold_kind.value_or(std::string()));
    // A fade left running would end by hiding the prompt and removing the new seals. Stopping it
    // leaves the opacity partway, hence the reset to 1 below.
    stop_fade();
    rebuild();
    setOpacity(1.0);
    setVisible(true);
    vibrate(10);
}

void CallPrompt::remove_seals() {
    for (auto& s : _seals) free_item(s);
    _seals.clear();
}

void CallPrompt::rebuild() {
    ++_builds;
    remove_seals();
    hide_chi_tray();
    for (std::size_t i = 0; i < _specs.size(); ++i) {
        const CallSpec& spec = _specs[i];
        const bool hero = CallSpecs::is_hero(spec.kind);
        const double size = CallSpecs::seal_size(spec.kind);
        const QString key = CallSpecs::calligraphy_key(spec.glyph);
        const QString picture = QStringLiteral("assets/vfx/calligraphy/%1.png").arg(key);
        // An empty size means the picture is not available; the button then shows the glyph as its
        // own text instead of an image.
        const bool has_picture = !key.isEmpty() && !ImageTint::image_size(picture).isEmpty();
        auto* b = new SealButton(this, int(i), false, has_picture ? QString() : spec.glyph, _row);
        b->setObjectName(QStringLiteral("Seal_%1").arg(spec.glyph));
        b->setProperty("glyph", spec.glyph);
        DozidezAvezoStylers::style_call_medallion_button(b, CallSpecs::variant_of(spec.kind), size);
        // Without the seal art every seal is a round lacquer disc in its
        // call's accent, ringed in gold.
        const QString variant = CallSpecs::variant_of(spec.kind);
        if (DA::get_ui_tex(QStringLiteral("ui_call_seal_") + variant).isNull() &&
            DA::get_ui_tex(QStringLiteral("ui_call_medallion_") + variant).isNull()) {
            const QColor ring = hero ? DA::GOLD_300 : DA::GOLD_500;
            // Set after the styler so that these boxes replace its own. A radius of half the size
            // turns the square button into a circle.
            b->set_box(StyledButton::State::Normal, DA::make_button_box(spec.fill, ring, size / 2, 3, 0, 0));
            b->set_box(StyledButton::State::Hover, DA::make_button_box(spec.fill.lighter(125), ring, size / 2, 3, 0, 0));
            b->set_box(StyledButton::State::Pressed, DA::make_button_box(spec.fill.darker(125), ring, size / 2, 3, 0, 0));
        }
        b->set_font(DA::get_font());
        // One character gets 26, longer glyphs 18 so that they fit the same disc.
        b->set_font_size(spec.glyph.size() == 1 ? 26 : 18);
        b->set_text_color(StyledButton::State::Normal, DA::GOLD_300);
        b->set_text_color(StyledButton::State::Hover, DA::GOLD_300);
        b->set_text_color(StyledButton::State::Pressed, DA::GOLD_300);
        b->set_minimum_size(QSizeF(size, size));
        b->setSize(QSizeF(size, size));
        if (hero) {
            if (QQuickItem* sheen = DA::make_sheen_material(0.46, 2.4, 0.56, b)) {
                sheen->setObjectName(QStringLiteral("SealSheen"));
                // An 8 percent margin on each side leaves the middle 84 percent: on a seal of 100
                // the sheen starts at 8 and is 84 wide.
                sheen->setPosition(QPointF(size * 0.08, size * 0.08));
                sheen->setSize(QSizeF(size * 0.84, size * 0.84));
                sheen->setOpacity(0.55);
            }
        }
        if (has_picture) {
            // The brushed glyph, centred and keeping its aspect.
            const QSizeF pic = ImageTint::image_size(picture);
            // The smaller of the two ratios makes the whole picture fit a box of 62 percent of the
            // seal. For a seal of 100 and a picture of 200 x 100, k = min(0.31, 0.62) = 0.31,
            // giving 62 x 31 at (19, 32.5); the last 2 units lift it to make room for the pill.
            const double box = size * 0.62;
            const double k = std::min(box / pic.width(), box / pic.height());
            SceneItem img = Scene::image(b, ImageTint::image_url(picture),
                                         {{"fillMode", 1 /* PreserveAspectFit */}, {"smooth", true}, {"mipmap", true}});
            img.object()->setObjectName(QStringLiteral("SealGlyph"));
            img.item()->setSize(QSizeF(pic.width() * k, pic.height() * k));
            img.item()->setPosition(QPointF((size - pic.width() * k) / 2, (size - pic.height() * k) / 2 - 2));
        }
        const QString pill_text = CallSpecs::pill_text(spec, _desktop);
        if (!pill_text.isEmpty()) {
            QFont pf = DA::get_sans_font();
            pf.setPixelSize(14);
            const double ph = 20;
            SceneItem pill = Scene::rectangle(b, QColor(0x0b, 0x0e, 0x18, 0xe6),
                                              {{"radius", ph / 2}, {"border.width", 1},
                                               {"border.color", hero ? DA::GOLD_500 : DA::COLOR_GOLD_DIM}});
            pill.object()->setObjectName(QStringLiteral("SealPill"));
            pill.object()->setProperty("pill_text", pill_text);
            SceneItem text = Scene::text(pill.item(), pill_text,
                                         {{"color", hero ? DA::GOLD_300 : DA::IVORY_100}, {"font", pf},
                                          {"textFormat", 0}, {"renderType", 1}});
            // The pill follows the measured text with 7 on each side but never gets narrower than
            // 26: a text of 8 gives 26, one of 30 gives 44.
            const double tw = text.item()->implicitWidth();
            const double pw = std::max(26.0, tw + 14);
            pill.item()->setSize(QSizeF(pw, ph));
            // The pill starts 12 above the seal's lower edge and is 20 high, so it hangs 8 below
            // it. layout keeps 10 free there; a taller pill needs more pill_room.
            pill.item()->setPosition(QPointF((size - pw) / 2, size - ph / 2 - 2));
            text.item()->setPosition(QPointF((pw - tw) / 2, (ph - text.item()->implicitHeight()) / 2));
        }
        connect(b, &StyledButton::clicked, this, [this, i] {
            // While the prompt fades out the seals can still be clicked but _specs is already
            // empty, so such a click does nothing.
            if (i >= _specs.size()) return;
            // A copy, because choose emits signals and a handler may bring a new view that
            // replaces _specs while the spec is still in use.
            const CallSpec s = _specs[i];
            if (s.opens_chi_tray) {
                play_sfx(QStringLiteral("ui_click"));
                open_chi_tray();
            } else {
                choose(s);
            }
        });
        // Pop in, one after another.
        b->setScale(0.7);
        clock()
            ->create_tween()
            ->tween_property(b, "scale", 1.0, POP_SEC)
            .set_delay(POP_STAGGER_SEC * double(i))
            .set_easing(QEasingCurve::OutBack)
            .bind_to(b);
        _seals.push_back(b);
    }
    layout();
}

// Stacks from the bottom up: countdown track, gap, room for the pills, seals, and above a further
// gap the tray when it is open. The width is that of the widest part, at least TRACK_MIN_W, and
// row and tray are aligned to its right edge.
void CallPrompt::layout() {
    // The seal row: right-aligned, seals sitting on one baseline, room below
    // for the pills that hang from them.
    double x = 0, row_h = 0;
    for (auto& s : _seals) {
        if (!s) continue;
        row_h = std::max(row_h, s->height());
    }
    for (auto& s : _seals) {
        if (!s) continue;
        // The difference in height goes above the smaller seal: next to one of 80, a seal of 60 is
        // placed at y = 20.
        s->setPosition(QPointF(x, row_h - s->height()));
        x += s->width() + SEAL_GAP;
    }
    // Takes off the gap added after the last seal; with no seals x is 0 and the width stays 0
    // instead of going negative.
    const double row_w = std::max(0.0, x - SEAL_GAP);
    const double pill_room = row_h > 0 ? 10 : 0;
    const bool tray = _tray_open && _tray_panel;
    const double tray_w = tray ? _tray_panel->width() : 0, tray_h = tray ? _tray_panel->height() : 0;
    const double w = std::max({TRACK_MIN_W, row_w, tray_w});
    const double h = TRACK_H + STACK_GAP + row_h + pill_room + (tray ? STACK_GAP + tray_h : 0);
    setSize(QSizeF(w, h));
    _track->setSize(QSizeF(w, TRACK_H));
    _track->setPosition(QPointF(0, h - TRACK_H));
    _fill->setHeight(TRACK_H);
    // Taken from the stored progress, so the bar keeps its share when the prompt changes width
    // between two countdown updates.
    _fill->setWidth(w * std::clamp(_progress, 0.0, 1.0));
    if (_fill_sheen) _fill_sheen->setSize(_fill->size());
    _row->setSize(QSizeF(row_w, row_h));
    _row->setPosition(QPointF(w - row_w, h - TRACK_H - STACK_GAP - pill_room - row_h));
    if (_tray_panel) _tray_panel->setPosition(QPointF(w - tray_w, 0));
}

// ------------------------------------------------------------------ preview

void CallPrompt::preview_spec(int index) {
    if (index < 0 || std::size_t(index) >= _specs.size()) return;
    const CallSpec& s = _specs[std::size_t(index)];
    // A spec with neither tiles nor river to point at sends nothing and leaves the current preview
    // alone.
    if (s.preview_ids.empty() && !s.uses_river) return;
    emit preview_changed(QList<int>(s.preview_ids.begin(), s.preview_ids.end()), s.uses_river ? _river_kind : QString(),
                         s.fill);
}

// The index does not matter: leaving any seal or card clears the whole preview.
void CallPrompt::end_preview(int) { emit_clearing_preview(); }

void CallPrompt::preview_tray(int index) {
    if (index < 0 || std::size_t(index) >= _chi_options.size()) return;
    const auto& ids = _chi_options[std::size_t(index)].pair_tile_ids;
    emit preview_changed(QList<int>(ids.begin(), ids.end()), _river_kind, DA::JADE_500);
}

// Clearing is an ordinary preview_changed with no ids, no river kind and white as its colour.
void CallPrompt::emit_clearing_preview() { emit preview_changed({}, QString(), QColor(Qt::white)); }

// Binding to the item ties the tween to the button, which may be freed while it is still scaling.
// The back easing overshoots its target before settling; the press shrink goes without it.
void CallPrompt::scale_to(QQuickItem* item, double scale, double sec, bool back_ease) {
    if (!item) return;
    Tween* t = clock()->create_tween();
    t->tween_property(item, "scale", scale, sec);
    if (back_ease) t->set_easing(QEasingCurve::OutBack);
    t->bind_to(item);
}

// ------------------------------------------------------------------ choosing

void CallPrompt::choose(const CallSpec& spec) {
    // The preview and the tray are put away before action_chosen, which comes last because its
    // handlers may update or clear the prompt at once. The seals stay until then: choosing does
    // not remove them.
    vibrate(18);
    play_sfx(CallSpecs::choice_sound(spec.kind));
    emit_clearing_preview();
    hide_chi_tray();
    emit action_chosen(spec.action);
}

bool CallPrompt::handle_key(int qt_key) {
    // False tells the caller that the key was not used. That is also the answer during the
    // fade-out, when the prompt is still visible but _specs is empty, and under a hidden parent,
    // where isVisible() is false.
    if (!isVisible() || _specs.empty()) return false;
    const int i = CallSpecs::spec_for_hotkey(_specs, CallSpecs::hotkey_of(qt_key));
    if (i < 0) return false;
    // Copied for the same reason as in the click handler: choose may cause _specs to be replaced.
    const CallSpec s = _specs[std::size_t(i)];
    if (s.opens_chi_tray) open_chi_tray();  // silently: no click
    else choose(s);
    return true;
}

// ---------------------------------------------------------------- chow tray

void CallPrompt::open_chi_tray() {
    if (_chi_options.empty() || !_tray_row) return;
    // hide_chi_tray only hides the panel, so the cards of the last opening are still there and are
    // freed here before new ones are made.
    for (auto& b : _tray) free_item(b);
    _tray.clear();
    double x = 0;
    for (std::size_t i = 0; i < _chi_options.size(); ++i) {
        const ChiOption& o = _chi_options[i];
        auto* b = new SealButton(this, int(i), true, QString(), _tray_row);
        b->setObjectName(QStringLiteral("ChiOption"));
        b->set_box(StyledButton::State::Normal, DA::make_button_box(DA::LACQUER_800, DA::JADE_500, 10, 2, 0, 0));
        b->set_box(StyledButton::State::Hover, DA::make_button_box(DA::LACQUER_800, DA::COLOR_JADE_BRIGHT, 10, 2, 0, 0));
        b->set_box(StyledButton::State::Pressed, DA::make_button_box(DA::JADE_500.darker(190), DA::GOLD_500, 10, 2, 0, 0));
        b->set_minimum_size(TRAY_CARD);
        b->setSize(TRAY_CARD);
        b->setPosition(QPointF(x, 0));
        const double n = double(o.sequence_kinds.size());
        // n tiles have n - 1 gaps of 3 between them, so three tiles take three widths plus 6, and
        // the group is centred on the card.
        const double tiles_w = n * TRAY_TILE.width() + std::max(0.0, n - 1) * 3;
        double tx = (TRAY_CARD.width() - tiles_w) / 2;
        bool claimed_done = false;
        for (const TileKind& k : o.sequence_kinds) {
            const QString kind = QString::fromStdString(k);
            // At most one tile per card is marked, the first of the river's kind; without a river
            // kind none is.
            const bool claimed = !claimed_done && !_river_kind.isEmpty() && kind == _river_kind;
            claimed_done = claimed_done || claimed;
            QQuickItem* tile = TileMeshFactory::make_2d_tile_widget(kind, !_gold_kind.isEmpty() && kind == _gold_kind,
                                                                    TRAY_TILE, b);
            const double ty = (TRAY_CARD.height() - TRAY_TILE.height()) / 2 - (claimed ? 3 : 0);
            tile->setPosition(QPointF(tx, ty));
            if (claimed) {
                // The tile taken from the river: tinted pale green, raised
                // and underlined.
                tile->setObjectName(QStringLiteral("ClaimedTile"));
                SceneItem tint = Scene::rectangle(tile, QColor::fromRgbF(0.55f, 1.0f, 0.75f, 0.16f), {{"radius", 4}});
                tint.fill_parent();
                SceneItem bar = Scene::rectangle(b, DA::JADE_500, {{"radius", 1.5}});
                bar.object()->setObjectName(QStringLiteral("ClaimedBar"));
                bar.item()->setSize(QSizeF(TRAY_TILE.width() * 0.6, 3));
                // A child of the card, not of the tile, so the tile's offset is added. The claimed
                // tile sits 3 higher and the bar 3 below it, which puts the bar's top level with
                // the lower edge of the other tiles. At 60 percent width with 20 percent on the
                // left it is centred.
                bar.item()->setPosition(QPointF(tx + TRAY_TILE.width() * 0.2, ty + TRAY_TILE.height() + 3));
            }
            tx += TRAY_TILE.width() + 3;
        }
        connect(b, &StyledButton::clicked, this, [this, i] {
            if (i >= _chi_options.size()) return;
            // Built by hand with just what choose reads: the kind for the sound, and the action
            // with the tile ids of the chosen option.
            CallSpec s;
            s.kind = QStringLiteral("CHI");
            s.action.type = std::string(ActionType::CHI);
            s.action.pair_tile_ids = _chi_options[i].pair_tile_ids;
            choose(s);
        });
        _tray.push_back(b);
        x += TRAY_CARD.width() + SEAL_GAP;
    }
    const double row_w = std::max(0.0, x - SEAL_GAP);
    _tray_row->setImplicitWidth(row_w);
    _tray_row->setImplicitHeight(TRAY_CARD.height());
    _tray_panel->setSize(QSizeF(row_w + 20, TRAY_CARD.height() + 16));
    _tray_panel->setVisible(true);
    // Set before layout, which reserves space for the tray only when this is true.
    _tray_open = true;
    if (_tray_fade) _tray_fade->kill();
    // Opening again while the tray is shown starts the fade from zero, with fresh cards.
    _tray_panel->setOpacity(0.0);
    _tray_fade = clock()->create_tween();
    _tray_fade->tween_property(_tray_panel, "opacity", 1.0, FADE_SEC).bind_to(_tray_panel);
    layout();
}

// Hides the tray at once, without a fade. The new layout is needed only if the tray was open,
// since a closed one takes no space.
void CallPrompt::hide_chi_tray() {
    const bool was = _tray_open;
    _tray_open = false;
    if (_tray_fade) _tray_fade->kill();
    if (_tray_panel) _tray_panel->setVisible(false);
    if (was) layout();
}

// ------------------------------------------------------------------ clearing

void CallPrompt::stop_fade() {
    // _fade doubles as the sign that the prompt is on its way out, so it is set to null here along
    // with stopping the tween.
    if (_fade) _fade->kill();
    _fade = nullptr;
}

void CallPrompt::clear_prompt() {
    // The offer is dropped before the fade begins, so clicks and hotkeys during it find nothing to
    // choose.
    _specs.clear();
    _chi_options.clear();
    _river_kind.clear();
    hide_chi_tray();
    emit_clearing_preview();
    if (!isVisible()) {
        // Nothing is on screen to fade, so the seals are removed directly.
        stop_fade();
        remove_seals();
        layout();
        return;
    }
    if (_fade) return;  // already on its way out
    _fade = clock()->create_tween();
    _fade->tween_property(this, "opacity", 0.0, FADE_SEC)
        .tween_callback([this] {
            // Cleared first, so a later clear_prompt does not take the finished fade for a running
            // one. The opacity is restored once the prompt is hidden, ready for the next offer.
            _fade = nullptr;
            setVisible(false);
            setOpacity(1.0);
            remove_seals();
            layout();
        })
        .bind_to(this);
}

// ---------------------------------------------------------------- countdown

void CallPrompt::update_countdown(double progress, bool urgent) {
    // Values that arrive while the prompt is hidden are dropped; the bar keeps its last share
    // until the next one arrives in view.
    if (!isVisible()) return;
    const double p = std::clamp(progress, 0.0, 1.0);
    if (_countdown_given && p == _progress && urgent == _urgent) return;
    // The first value must set the colour even if urgent equals the stored flag. After that the
    // colour is written only when urgent changes.
    const bool first = !_countdown_given;
    _countdown_given = true;
    _progress = p;
    if (first || urgent != _urgent) {
        _urgent = urgent;
        SceneFactory::set(_fill, QStringLiteral("color"), urgent ? lightened(DA::CINNABAR_500, 0.18) : DA::GOLD_500);
    }
    if (first && _fill_sheen) _fill_sheen->setVisible(false);
    // The width is a share of the track: 0.25 on a track of 200 gives 50. The clamp above keeps
    // the fill inside the track.
    _fill->setWidth(_track->width() * p);
}

/*
 * Plays ceremony jobs one at a time over the table. An idle director starts a new job at once,
 * otherwise it waits in the queue; starting clears the stage, sets the timings for the job's tier
 * and lets that tier's stager build the visuals. Clock ticks then advance the elapsed time, and
 * both running out of time and an accepted skip end in the same finish path, which cleans up,
 * restores the HUD, tells the listeners and schedules the next start. Listeners may delete the
 * director, so the code checks a guard pointer after each notification before touching a member.
 */
#include "ceremony_director.h"

#include <QInputDevice>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlListReference>
#include <QQuickWindow>

#include <algorithm>

#include "app_config.h"
#include "audio_manager.h"
#include "ceremony_brush_banner.h"
#include "ceremony_placement.h"
#include "ceremony_table.h"
#include "ceremony_timing.h"
#include "dozidez_avezo.h"
#include "juice_manager.h"
#include "scene_handles.h"
#include "table_scene_ceremony_table.h"
#include "tween.h"

using DA = DozidezAvezo;
namespace CT = CeremonyTiming;

namespace {
// Warm white of the skip hint, at 78 % opacity.
const QColor HINT_COLOR = QColor(0xFF, 0xF4, 0xE2);
constexpr double HINT_OPACITY = 0.78;
constexpr int HINT_PX = 14;
constexpr double HINT_MARGIN_X = 24;
constexpr double HINT_MARGIN_Y = 18;
}  // namespace

CeremonyDirector::CeremonyDirector(QQuickItem* parent) : CeremonyDirector(Options{}, parent) {}

CeremonyDirector::CeremonyDirector(Options options, QQuickItem* parent)
    : QQuickItem(parent), _opt(options), _clock(options.clock ? options.clock : GameClock::instance()) {
    setObjectName(QStringLiteral("CeremonyDirector"));
    setZ(Z);
    // The item covers the whole screen, so it must let clicks through to what lies below. Skip
    // taps are seen by the window's event filter instead.
    setAcceptedMouseButtons(Qt::NoButton);
    build();
    if (parent) SceneItem(this).fill_parent();
    if (_clock) connect(_clock, &GameClock::ticked, this, &CeremonyDirector::on_tick);
    // While the base constructor attaches the parent, the itemChange override is not yet
    // reachable, so the window is picked up by hand here, as the parent's size is above.
    watch_window(window());
}

CeremonyDirector::~CeremonyDirector() {
    // Unhooks from the window first, then stops whatever would still call back or animate: the
    // tweens that are still alive and a pending deferred start.
    watch_window(nullptr);
    for (auto& t : _tweens) {
        if (t) t->kill();
    }
    if (_clock && _deferred) _clock->cancel(_deferred);
}

// ------------------------------------------------------------------ items

void CeremonyDirector::build() {
    _theme = DA::build_theme();
    // Focus overlay, stage and skip hint are siblings created in this order, and later siblings
    // draw on top. The hint therefore stays readable over the visuals, and the visuals lie over
    // the focus effect.
    SceneItem root = Scene::item(this);
    root.fill_parent();
    root.object()->setObjectName(QStringLiteral("CeremonyRoot"));
    _root = root.item();

    // The focus overlay draws only through its shader; without it an empty
    // item stands in (a bare rectangle would be white over every win).
    const QUrl focus_url = DA::get_shader(FOCUS_SHADER);
    SceneItem focus = focus_url.isEmpty() ? Scene::item(_root)
                                          : Scene::item_from_file(focus_url, _root, {{"strength", 0.0}});
    // Catches a shader file that was found but could not be turned into an item; the lines below
    // need a valid one.
    if (!focus) focus = Scene::item(_root);
    focus.fill_parent();
    focus.set_visible(false);
    focus.object()->setObjectName(QStringLiteral("FocusOverlay"));
    _focus = focus.item();

    SceneItem stage = Scene::item(_root);
    stage.fill_parent();
    stage.object()->setObjectName(QStringLiteral("StageOverlay"));
    _stage = stage.item();

    QFont f = DA::get_sans_font();
    f.setPixelSize(HINT_PX);
    SceneItem hint = Scene::text(_root, SKIP_HINT_TEXT,
                                 {{"font", f},
                                  {"color", HINT_COLOR},
                                  {"opacity", HINT_OPACITY},
                                  {"textFormat", 0},  // Text.PlainText
                                  {"renderType", 1},  // Text.NativeRendering
                                  {"horizontalAlignment", 2},  // Text.AlignRight
                                  {"visible", false}});
    hint.object()->setObjectName(QStringLiteral("SkipHint"));
    _skip_hint = hint.item();

    connect(this, &QQuickItem::widthChanged, this, &CeremonyDirector::layout);
    connect(this, &QQuickItem::heightChanged, this, &CeremonyDirector::layout);
    // The hint is anchored by its right and bottom edges, so a change in its own text width moves
    // it just as a resize does.
    connect(_skip_hint, &QQuickItem::implicitWidthChanged, this, &CeremonyDirector::layout);
    layout();
}

void CeremonyDirector::layout() {
    if (!_skip_hint) return;
    const QSizeF s = screen_size();
    const QMarginsF m = DA::safe_area_margins(s, {HINT_MARGIN_X, HINT_MARGIN_Y, HINT_MARGIN_X, HINT_MARGIN_Y});
    const double w = _skip_hint->implicitWidth(), h = _skip_hint->implicitHeight();
    _skip_hint->setSize(QSizeF(w, h));
    // Right and bottom margins of 24 and 18 on a 1280x720 screen put a 100x20 hint at (1156, 682).
    // Rounding keeps the text on whole pixels.
    _skip_hint->setPosition(QPointF(std::round(s.width() - m.right() - w), std::round(s.height() - m.bottom() - h)));
}

QSizeF CeremonyDirector::screen_size() const {
    // Before the first layout the item has no width, and banner boxes taken as fractions of it
    // would collapse to nothing. A nominal screen size stands in until then.
    if (width() < 10) return QSizeF(1280, 720);
    return size();
}

void CeremonyDirector::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    // The window is null when the item leaves a scene, which takes the filter off the old one.
    if (change == ItemSceneChange) watch_window(value.window);
    // Full screen under whatever parent it is given.
    if (change == ItemParentHasChanged && value.item) SceneItem(this).fill_parent();
}

void CeremonyDirector::watch_window(QQuickWindow* w) {
    if (_watched == w) return;
    if (_watched) _watched->removeEventFilter(this);
    _watched = w;
    if (w) w->installEventFilter(this);
}

// --------------------------------------------------------------- services

AppConfig* CeremonyDirector::settings() const { return _opt.settings ? _opt.settings : AppConfig::instance(); }
AudioManager* CeremonyDirector::audio() const { return _opt.audio ? _opt.audio : AudioManager::instance(); }

double CeremonyDirector::speed_multiplier() const {
    const AppConfig* c = settings();
    return CT::speed_multiplier(c ? c->ceremony_speed : QStringLiteral("standard"));
}

bool CeremonyDirector::reduce_motion() const {
    const AppConfig* c = settings();
    return c && c->reduce_motion;
}

bool CeremonyDirector::auto_skip_seen() const {
    const AppConfig* c = settings();
    return c && c->auto_skip_seen_yakuman;
}

// Returns a reference, so callers add to the set in place. Without settings the set is the
// director's own and is forgotten with it.
QSet<QString>& CeremonyDirector::seen_yakuman() {
    AppConfig* c = settings();
    return c ? c->seen_yakuman : _own_seen;
}

void CeremonyDirector::play_sfx(const QString& cue) {
    if (AudioManager* a = audio()) a->play_sfx(cue);
}

void CeremonyDirector::bind_table(std::unique_ptr<CeremonyTable> table) { _table = std::move(table); }

void CeremonyDirector::bind_table(Table3DScene* t3d) {
    // A null scene unbinds the table. Ceremonies still play then, since the table calls in the
    // queue and clean-up code check for it first.
    _table = t3d ? std::make_unique<TableSceneCeremonyTable>(t3d) : nullptr;
}

// ----------------------------------------------------------------- tweens

Tween* CeremonyDirector::create_tween() {
    // Without a clock there is no tween, and callers must cope with null. Tweens made here follow
    // the scaled channel, so a hit-stop slows them too, and being tracked they are killed at the
    // next clean-up.
    if (!_clock) return nullptr;
    Tween* t = _clock->create_tween(GameClock::Channel::Scaled);
    track_tween(t);
    return t;
}

void CeremonyDirector::track_tween(Tween* tween) {
    // Held weakly, because a tween may be deleted before the clean-up gets to it; such entries
    // turn null and are skipped.
    if (tween) _tweens.append(QPointer<Tween>(tween));
}

int CeremonyDirector::tracked_tween_count() const {
    return int(std::count_if(_tweens.begin(), _tweens.end(), [](const QPointer<Tween>& t) { return !t.isNull(); }));
}

// ------------------------------------------------------------------ queue

void CeremonyDirector::enqueue(CeremonyJob job) {
    _queue.push_back(std::move(job));
    // Starts inside the caller's own call, so HUD signals can be emitted before enqueue returns.
    if (!_playing) _start_next();
}

// Moves the head of the queue into _active and resets all per-job state before anything is staged.
// The clean-up runs here as well as at the finish, so a stager begins with an empty stage.
void CeremonyDirector::_start_next() {
    if (_queue.empty()) {
        _playing = false;
        return;
    }
    _active = std::move(_queue.front());
    _queue.pop_front();
    _playing = true;
    _elapsed = 0;
    _start_time = _clock ? _clock->real_time() : 0;
    _start_frame = _clock ? _clock->frame_count() : 0;
    _exit_blended = false;
    _skip_hint_shown = false;
    _cleanup_visuals();

    const int tier = _active->tier;
    const AppConfig* c = settings();
    const QString speed = c ? c->ceremony_speed : QStringLiteral("standard");
    // With call cards switched off the job still takes its turn for a moment, without visuals. It
    // ends through the normal finish, so its signal and callback still come.
    if (tier <= 1 && !CT::shows_call_cards(speed)) {
        _duration = CT::HIDDEN_CALL_SEC;
        _skip_unlock = 0;
        return;
    }
    const double m = CT::speed_multiplier(speed);
    const double cap = CT::tier_max_sec(tier);
    _skip_unlock = CT::tier_skip_unlock(tier);
    QPointer<CeremonyDirector> self = this;
    // A copy: a suppression handler may enqueue or free things, and the
    // stager must see the job it was started for.
    const CeremonyJob job = *_active;
    // The tiers build on each other: tier 3 suppresses the HUD, and tier 4 and above do that and
    // then hide the full HUD as well.
    if (tier >= 3) {
        _set_hud_suppressed(true);
        if (!self) return;
    }
    if (tier >= 4) {
        _set_full_hud_hidden(true);
        if (!self) return;
    }
    if (tier <= 1) {
        // A call card is told its length in advance. The higher tiers' stagers report how long
        // they want instead, and the tier's maximum cuts that: a wish of 3.4 s under a cap of 3.0
        // s ends at 3.0.
        _duration = CT::call_card_sec(m);
        _play_t1_call(job, _duration);
    } else if (tier == 2) {
        _duration = std::min(cap, _play_t2_key(job, m));
    } else if (tier == 3) {
        _duration = std::min(cap, _play_t3_win(job, m));
    } else {
        _duration = std::min(cap, _play_t4_big_hand(job, m));
    }
}

double CeremonyDirector::wall() const { return _clock ? _clock->real_time() - _start_time : 0.0; }

void CeremonyDirector::on_tick(double scaled_dt, double) {
    if (!_playing) return;
    // A job that started during this frame counts its time from the next.
    if (_clock && _clock->frame_count() == _start_frame) return;
    // Takes whichever is further on, scaled time or real time. Half a second of hit-stop at scale
    // 0.1 adds only 0.05 scaled, but the real time still counts 0.5, so slow motion cannot stretch
    // a job beyond its duration.
    _elapsed = std::max(_elapsed + scaled_dt, wall());
    const int tier = _active ? _active->tier : 1;
    if (tier >= 3 && _elapsed >= _skip_unlock && !_skip_hint_shown) {
        _skip_hint_shown = true;
        if (_skip_hint) _skip_hint->setVisible(true);
    }
    // Once per job, shortly before the end, camera and light start to glide back. Jobs too short
    // for that skip the glide and are snapped back by the clean-up.
    if (!_exit_blended && tier >= 2 && _duration > CT::EXIT_BLEND_MIN_SEC &&
        _elapsed >= _duration - CT::EXIT_BLEND_LEAD_SEC) {
        _exit_blended = true;
        if (_table) {
            _table->exit_cinematic_camera(CT::EXIT_BLEND_SEC);
            _table->set_ceremony_light(QStringLiteral("normal"), CT::EXIT_BLEND_SEC);
        }
    }
    // Kept as the last statement: the finish runs handlers that may delete this object.
    if (_elapsed >= _duration) _finish_current();
}

bool CeremonyDirector::request_skip() {
    if (!_playing) return false;
    // Input arrives between ticks, so the elapsed time is brought up to date before it is compared
    // with the unlock time.
    _elapsed = std::max(_elapsed, wall());
    if (_elapsed < _skip_unlock) return false;
    _finish_current();
    return true;
}

void CeremonyDirector::_finish_current() {
    if (!_active) return;
    // The job is moved into a local, so its key and callback survive even if a handler deletes the
    // director. _playing is cleared before any handler runs, which lets an enqueue from inside one
    // start right away.
    const CeremonyJob job = std::move(*_active);
    _active.reset();
    _playing = false;
    _exit_blended = false;
    QPointer<CeremonyDirector> self = this;
    _cleanup_visuals();
    // Any handler below may free the screen and this director with it.
    _set_hud_suppressed(false);
    if (!self) return;
    _set_full_hud_hidden(false);
    if (!self) return;
    emit ceremony_finished(job.key);
    if (!self) return;
    job.on_done.call();
    if (!self) return;
    schedule_deferred_start();
}

void CeremonyDirector::schedule_deferred_start() {
    // Nothing plays between a finish and this start, so an enqueue in
    // between has already started the head of the queue itself; the
    // deferred start then finds a job playing and leaves it alone.
    if (_playing || _queue.empty() || !_clock) return;
    if (_deferred && _clock->is_scheduled(_deferred)) return;
    // A zero delay hands the start to the clock instead of nesting it in the finish that asked for
    // it, and the real channel keeps a slowed time scale from holding it back.
    _deferred = _clock->schedule(
        0,
        [this] {
            // Cleared before the start, because the handle is spent and _start_next may run
            // handlers that delete the director.
            _deferred = 0;
            if (!_playing && !_queue.empty()) _start_next();
        },
        GameClock::Channel::Real, this);
}

// --------------------------------------------------------------- clean-up

void CeremonyDirector::reset_hitstop() {
    JuiceManager::reset_hitstop();
    // Whatever else slowed the director's clock, the next job starts at
    // full speed.
    if (_clock) _clock->set_time_scale(1.0);
}

void CeremonyDirector::_cleanup_visuals() {
    reset_hitstop();
    // Tweens go first, so that none is left animating an item removed below.
    for (auto& t : _tweens) {
        if (t) t->kill();
    }
    _tweens.clear();
    if (_stage) {
        // childItems returns a copy, so detaching children inside the loop is fine. Hiding and
        // detaching empty the stage immediately, while the deletion waits for the event loop,
        // because this may be running inside a call from one of those very items.
        for (QQuickItem* child : _stage->childItems()) {
            child->setVisible(false);
            child->setParentItem(nullptr);
            child->deleteLater();
        }
        // A canvas shake moves the stage through a Translate of its own;
        // killing the shake's tween leaves the offset behind.
        _stage->setPosition(QPointF(0, 0));
        QQmlListReference transforms(_stage, "transform");
        for (qsizetype i = 0; transforms.isValid() && i < transforms.count(); ++i) {
            QObject* tr = transforms.at(i);
            // Only transforms that have x or y are reset; a transform without them keeps its
            // values.
            if (tr && tr->metaObject()->indexOfProperty("x") >= 0) tr->setProperty("x", 0.0);
            if (tr && tr->metaObject()->indexOfProperty("y") >= 0) tr->setProperty("y", 0.0);
        }
    }
    if (_skip_hint) _skip_hint->setVisible(false);
    _skip_hint_shown = false;
    if (_focus) {
        _focus->setVisible(false);
        // The empty item that stands in for the shader has no such property.
        if (SceneFactory::has(_focus, QStringLiteral("strength"))) {
            SceneFactory::set(_focus, QStringLiteral("strength"), 0.0);
        }
    }
    if (_table) {
        // Zero seconds snaps the camera and light back at once, finishing any glide the tick has
        // begun.
        _table->exit_cinematic_camera(0);
        _table->set_ceremony_light(QStringLiteral("normal"), 0);
        _table->set_petals_ceremony_paused(false);
        _table->set_slow_petals(false);
    }
}

void CeremonyDirector::_set_hud_suppressed(bool on) {
    // Acts only on a change, so the finish can call this for every tier: a tier 1 or 2 job never
    // suppressed the HUD and emits nothing.
    if (_hud_suppressed == on) return;
    _hud_suppressed = on;
    if (_table) _table->set_petals_ceremony_paused(on);
    emit hud_suppression_requested(on);
}

void CeremonyDirector::_set_full_hud_hidden(bool on) {
    if (_full_hud_hidden == on) return;
    // Stored before the signal, so that a handler calling back in sees the new state. The emit
    // comes last because it may free the director.
    _full_hud_hidden = on;
    emit full_cinematic_suppression_requested(on);
}

// ------------------------------------------------------------------- skip

bool CeremonyDirector::eventFilter(QObject* watched, QEvent* event) {
    if (watched != _watched || !_playing) return QQuickItem::eventFilter(watched, event);
    bool tap = false;
    switch (event->type()) {
    case QEvent::TouchBegin:
        tap = true;
        break;
    case QEvent::MouseButtonPress: {
        // Qt follows every unhandled touch with a synthesised press from the
        // touch screen; the touch itself was the tap.
        auto* me = static_cast<QMouseEvent*>(event);
        const QInputDevice* dev = me->device();
        tap = me->button() == Qt::LeftButton && !(dev && dev->type() == QInputDevice::DeviceType::TouchScreen);
        break;
    }
    case QEvent::KeyPress: {
        auto* ke = static_cast<QKeyEvent*>(event);
        // Auto-repeat is ignored, so a key held down skips one ceremony and not the ones queued
        // behind it.
        tap = !ke->isAutoRepeat() && (ke->key() == Qt::Key_Space || ke->key() == Qt::Key_Escape);
        break;
    }
    default:
        break;
    }
    if (!tap) return false;
    // A tap before the unlock is not consumed and goes on to the game as usual.
    if (std::max(_elapsed, wall()) < _skip_unlock) return false;
    // Read before the skip, which clears _active. From tier 3 up the tap is used up by the skip;
    // in lower tiers it ends the card and still reaches the game below.
    const bool swallow = _active && _active->tier >= 3;
    request_skip();  // may free this director: touch nothing after it
    return swallow;
}

// ---------------------------------------------------------------- stagers

QPointF CeremonyDirector::_resolve_non_overlapping_pos(const QPointF& anchor, const QSizeF& card,
                                                       const QSizeF& screen, const QList<QRectF>& avoid) {
    return CeremonyPlacement::resolve_non_overlapping_pos(anchor, card, screen, avoid);
}

void CeremonyDirector::_spawn_center_brush_banner(const QString& glyph_key, const QString& text, const QColor& tint,
                                                  double hold_sec, bool use_glyph, bool shift_right) {
    CeremonyBrushBanner::Args a;
    a.glyph_key = glyph_key;
    a.text = text;
    a.tint = tint;
    a.hold_sec = hold_sec;
    a.use_glyph = use_glyph;
    a.shift_right = shift_right;
    // The returned pieces are not needed: they are children of the stage, and their tweens are
    // tracked through create_tween, so the clean-up finds both. The lambda is used only during
    // this call and may capture this.
    CeremonyBrushBanner::spawn(_stage, screen_size(), a, [this] { return create_tween(); });
}

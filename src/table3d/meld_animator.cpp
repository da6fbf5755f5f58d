/*
 * Flies a meld's tiles into place with one tween per tile, while a separate timeline times the
 * dust, the camera shake and the end. play_meld_assembly first ends whatever is running, stores
 * the callback and hands over to start, which builds the tweens on the game clock. The timeline's
 * last step calls finish, the same function that cancel and an overtaking call use. Dust puffs are
 * kept apart from the flying tiles, so they outlive the assembly that raised them.
 */
#include "meld_animator.h"

#include <QColor>
#include <QEasingCurve>
#include <QtMath>

#include <algorithm>
#include <utility>

#include "audio_manager.h"
#include "clocked_particles.h"
#include "game_clock.h"
#include "scene_factory.h"
#include "table_3d_scene.h"
#include "tween.h"

namespace {

constexpr int FADE_NONE = 2;      // SpriteParticle3D.FadeNone
constexpr int SHAPE_CYLINDER = 2; // ParticleShape3D.Cylinder
// A sprite particle spans particleScale to each side of its centre.
constexpr double SPRITE_HALF = 0.5;

// Quadratic curve from a to b, pulled toward c without reaching it: at t 0.5 it is a quarter a,
// half c and a quarter b. A control point 0.72 above the midpoint therefore lifts the path by only
// 0.36 there.
QVector3D bezier(const QVector3D& a, const QVector3D& c, const QVector3D& b, float t) {
    const float u = 1.0f - t;
    return a * (u * u) + c * (2 * u * t) + b * (t * t);
}

double ease(QEasingCurve::Type type, double t) { return QEasingCurve(type).valueForProgress(std::clamp(t, 0.0, 1.0)); }

}  // namespace

// The scene node hangs under parent_node while the QObject itself belongs to parent, so the two
// have separate owners and the destructor has to destroy the node itself.
MeldAnimator::MeldAnimator(QObject* parent_node, Services services, QObject* parent)
    : QObject(parent), _svc(services) {
    setObjectName(QStringLiteral("MeldAnimator"));
    _node = Scene::node(parent_node);
    if (_node) _node.object()->setObjectName(QStringLiteral("MeldAnimator"));
}

MeldAnimator::~MeldAnimator() {
    // Nothing is called from here on: the caller is going too.
    _on_done = {};
    // The timeline's callbacks hold this, so it is stopped before the members they use go away.
    if (_timeline) _timeline->kill();
    for (SceneModel& t : _flying) t.destroy();
    _flying.clear();
    for (const QPointer<QObject>& p : _dust_puffs) SceneObject(p.data()).destroy();
    _node.destroy();
}

void MeldAnimator::bind_table(Table3DScene* table) { _table = table; }

// Can be null when neither the services nor the run supply a clock; play_meld_assembly and
// spawn_felt_dust_puff check for that.
GameClock* MeldAnimator::clock() const { return _svc.clock ? _svc.clock : GameClock::instance(); }

// Plain "KONG" counts as a kong but is in none of the other three classes, so its tiles all come
// from the hand and lie face up.
bool MeldAnimator::is_kong(const QString& t) {
    return t == QLatin1String("EXPOSED_KONG") || t == QLatin1String("CONCEALED_KONG") ||
           t == QLatin1String("ADDED_KONG") || t == QLatin1String("KONG");
}
bool MeldAnimator::is_concealed(const QString& t) { return t == QLatin1String("CONCEALED_KONG"); }
bool MeldAnimator::is_added(const QString& t) { return t == QLatin1String("ADDED_KONG"); }
bool MeldAnimator::claims_from_river(const QString& t) {
    return t == QLatin1String("CHI") || t == QLatin1String("PENG") || t == QLatin1String("EXPOSED_KONG");
}

float MeldAnimator::seat_yaw(int rel) {
    static const float yaws[4] = {0, 90, 180, -90};
    // The double modulo also wraps negative seats: -1 becomes 3 and gives -90. The table holds -90
    // rather than 270 because the claimed tile turns from 0 to this value, and so takes the short
    // way round.
    return yaws[((rel % 4) + 4) % 4];
}

// Has to agree with the tween steps in start. A claimed tile lands at 0.06 + 0.22 = 0.28 whatever
// its slot, the last of three hand tiles at 2 * 0.03 + 0.19 = 0.25, and the fourth tile of a kong
// at 3 * 0.03 + 0.24 = 0.33. n must be at least 1, or the clamp has an upper bound below its lower
// one.
double MeldAnimator::landing_time(const QString& meld_type, int i, int n, int claimed_index) {
    if (claims_from_river(meld_type) && i == std::clamp(claimed_index, 0, n - 1)) return CLAIM_RISE_TIME + CLAIM_ARC_TIME;
    const bool last_of_kong = is_kong(meld_type) && i == n - 1;
    return i * HAND_STAGGER + (last_of_kong ? KONG_LAST_FLY_TIME : HAND_FLY_TIME);
}

int MeldAnimator::live_dust_puffs() const {
    return int(std::count_if(_dust_puffs.begin(), _dust_puffs.end(), [](const QPointer<QObject>& p) { return !p.isNull(); }));
}

void MeldAnimator::play_meld_assembly(int rel_seat, const QString& meld_type, const QStringList& tile_kinds,
                                      const QString& gold_kind, const QVector3D& river_start_world,
                                      std::function<void()> on_done, int claimed_index) {
    // Answers the caller at once and leaves an assembly that is already under way untouched.
    if (!_table || tile_kinds.isEmpty() || !clock()) {
        if (on_done) on_done();
        emit assembly_finished();
        return;
    }
    // An assembly under way ends first, with its own on_done; that on_done
    // may start yet another, which ends the same way.
    while (_animating) finish();
    // Stored only after the loop, since each finish takes whatever _on_done holds and would run
    // the new callback too early.
    _on_done = std::move(on_done);
    start(rel_seat, meld_type, tile_kinds, gold_kind, river_start_world, claimed_index);
}

void MeldAnimator::cancel() {
    if (_animating) finish();
}

void MeldAnimator::finish() {
    // When the timeline's last step is the caller, this kills the timeline that is running it. In
    // the other cases it keeps the pending end step from firing later.
    if (_timeline) _timeline->kill();
    _timeline = nullptr;
    for (SceneModel& t : _flying) t.destroy();
    _flying.clear();
    _animating = false;
    // The callback is moved out and the state is already idle before it runs, so a
    // play_meld_assembly made inside it stores its own callback and starts cleanly. A listener to
    // assembly_finished may therefore find is_animating() true again.
    std::function<void()> done = std::exchange(_on_done, {});
    if (done) done();
    // on_done may have started the next assembly: nothing here reads or
    // writes the state any more.
    emit assembly_finished();
}

void MeldAnimator::start(int rel, const QString& meld_type, const QStringList& kinds, const QString& gold_kind,
                         const QVector3D& river_start, int claimed_index) {
    _animating = true;
    Table3DScene* table = _table;
    table->play_hand_meld_push(rel);

    const bool kong = is_kong(meld_type);
    const bool concealed = is_concealed(meld_type);
    const bool added = is_added(meld_type);
    const int n = int(kinds.size());
    // -1 matches no tile, so everything flies from the hand. An index past the end is pulled in: 5
    // with three tiles becomes 2.
    const int claimed = claims_from_river(meld_type) ? std::clamp(claimed_index, 0, n - 1) : -1;

    const QQuaternion R = Table3DScene::seat_rotation(rel);
    const float yaw = seat_yaw(rel);
    const QVector3D T = table->get_meld_target_world_pos(rel);
    const QVector3D H = table->get_seat_hand_world_pos(rel);
    const QVector3D scale(Table3DScene::TABLE_TILE_SCALE, Table3DScene::TABLE_TILE_SCALE,
                          Table3DScene::TABLE_TILE_SCALE);
    const QQuaternion half_x = QQuaternion::fromAxisAndAngle(1, 0, 0, 180);
    GameClock* clk = clock();

    for (int i = 0; i < n; ++i) {
        const QString& kind = kinds[i];
        const bool gold = !gold_kind.isEmpty() && gold_kind == kind;
        // Only a concealed kong turns tiles over, its first and last; the middle ones stay face
        // up.
        const bool face_down = concealed && (i == 0 || i == n - 1);
        SceneModel tile = table->create_animated_flat_tile(kind, gold, false, _node.object());
        // A tile that can't be made is left out, and the timeline below still runs, so on_done is
        // not lost.
        if (!tile) continue;
        tile.object()->setObjectName(QStringLiteral("MeldFlyTile%1").arg(i));

        // Centres the row on T along the seat's own x axis: three tiles sit at -0.444, 0 and
        // 0.444, four at -0.666, -0.222, 0.222 and 0.666.
        QVector3D E = T + R.rotatedVector(QVector3D((float(i) - float(n - 1) / 2.0f) * SLOT_STEP, END_LIFT, 0));
        if (face_down) E.setY(E.y() + FACE_DOWN_LIFT);
        // The order of the product matters: the tile is flipped about its own x axis first and
        // then turned to the seat. half_x * R would flip it about the world's x axis.
        const QQuaternion end_rot = face_down ? R * half_x : R;

        const bool from_river = i == claimed;
        // Hand tiles start 0.35 apart around the second one, so a fourth tile starts 0.70 to the
        // side.
        const QVector3D S = from_river ? river_start
                                       : H + R.rotatedVector(QVector3D(float(i - 1) * HAND_SPACING, HAND_HEIGHT, 0));
        // The claimed tile rises unturned and turns to the seat along its arc.
        tile.set_position(S).set_rotation(from_river ? QQuaternion() : R).set_scale(scale);
        _flying.push_back(tile);

        QPointer<QObject> obj = tile.object();
        Tween* tw = clk->create_tween();
        tw->bind_to(obj);
        const bool last = i == n - 1;
        if (from_river) {
            const QVector3D raised = S + QVector3D(0, CLAIM_RISE, 0);
            // Lies 0.72 above the midpoint of the raised and end positions, so the arc leaves the
            // top of the rise without a jump.
            const QVector3D ctrl = (raised + E) / 2.0f + QVector3D(0, CLAIM_ARC_PEAK, 0);
            tw->tween_method([tile, S, raised](double t) mutable { tile.set_position(S + (raised - S) * float(t)); }, 0, 1,
                             CLAIM_RISE_TIME)
                .set_easing(QEasingCurve::OutQuad);
            tw->tween_method(
                  [tile, raised, ctrl, E, yaw](double t) mutable {
                      tile.set_position(bezier(raised, ctrl, E, float(t)));
                      tile.set_rotation(QQuaternion::fromAxisAndAngle(0, 1, 0, yaw * float(t)));
                  },
                  0, 1, CLAIM_ARC_TIME)
                .set_easing(QEasingCurve::OutCubic);
        } else {
            // The tile stands at its start place until its turn; the steps of a tween run one
            // after another.
            if (i > 0) tw->tween_interval(i * HAND_STAGGER);
            const bool last_of_kong = kong && last;
            // The last tile of an added kong takes the longer time too, but flies straight instead
            // of over the slam arc. A claimed tile in the last slot never gets here, though it
            // still plays the kong cue.
            const bool slam = last_of_kong && !added;
            const double dur = last_of_kong ? KONG_LAST_FLY_TIME : HAND_FLY_TIME;
            const QVector3D ctrl = (S + E) / 2.0f + QVector3D(0, KONG_SLAM_PEAK, 0);
            tw->tween_method(
                [tile, S, E, ctrl, slam, face_down, R](double t) mutable {
                    // Easing is applied inside the step because one tile may need two curves: the
                    // last of a concealed kong follows its arc with InOutCubic while it turns over
                    // with OutCubic.
                    if (slam)
                        tile.set_position(bezier(S, ctrl, E, float(ease(QEasingCurve::InOutCubic, t))));
                    else
                        tile.set_position(S + (E - S) * float(ease(QEasingCurve::OutCubic, t)));
                    if (face_down)
                        tile.set_rotation(R * QQuaternion::fromAxisAndAngle(
                                                  1, 0, 0, float(180.0 * ease(QEasingCurve::OutCubic, t))));
                },
                0, 1, dur);
        }
        const QString cue = (kong && last) ? QStringLiteral("kong_slam") : QStringLiteral("meld_settle");
        // Only the first and last tiles are heard; a single tile is both and still sounds once.
        const bool sounds = i == 0 || last;
        const QVector3D squash(scale.x() * 1.03f, scale.y() * 0.96f, scale.z() * 1.03f);
        // Sets the exact end position and rotation, so nothing left over from the flight's float
        // steps stays visible, and starts the squash that the next step relaxes.
        tw->tween_callback([this, tile, end_rot, E, squash, sounds, cue, rel]() mutable {
            tile.set_position(E).set_rotation(end_rot).set_scale(squash);
            if (sounds) play_sfx(cue, rel);
        });
        tw->tween_method([tile, squash, scale](double t) mutable { tile.set_scale(squash + (scale - squash) * float(t)); },
                         0, 1, SQUASH_TIME)
            .set_easing(QEasingCurve::OutQuad);
    }

    // The animator's own timeline: the impact, then the end.
    Tween* tl = clk->create_tween();
    // Falls back to the animator when there is no node, so the timeline has an object to bind to
    // either way.
    tl->bind_to(_node.object() ? _node.object() : static_cast<QObject*>(this));
    const QVector3D dust_at = T + QVector3D(0, 0.06f, 0);
    // 0.28 is also the moment a claimed tile lands.
    tl->tween_interval(IMPACT_TIME);
    // _table is a guarded pointer and is tested again here, since the table may have gone since
    // the start.
    tl->tween_callback([this, dust_at, kong] {
        spawn_felt_dust_puff(dust_at);
        if (kong && _table) _table->trigger_camera_shake(KONG_SHAKE);
    });
    tl->tween_interval(END_TIME - IMPACT_TIME);
    tl->tween_callback([this] { finish(); });
    // Kept so that finish can stop it; a timeline left running after a cancel would end the next
    // assembly early.
    _timeline = tl;
}

void MeldAnimator::play_sfx(const QString& cue, int rel_seat) {
    AudioManager* a = _svc.audio ? _svc.audio : AudioManager::instance();
    if (a) a->play_sfx(cue, 1.0, 0.0, rel_seat);
}

// Builds a one-shot particle system under the animator's node. Raised at 0.28 and removed 0.45 s
// later, it lasts until 0.73, well after the tiles vanish at 0.38.
void MeldAnimator::spawn_felt_dust_puff(const QVector3D& world) {
    GameClock* clk = clock();
    if (!clk || !_node) return;
    SceneNode sys(SceneFactory::create(QStringLiteral("ParticleSystem3D"), _node.object(), {{"position", world}}));
    if (!sys) return;
    sys.object()->setObjectName(QStringLiteral("MeldDustPuff"));
    new ClockedParticles(sys.object(), clk);
    SceneObject sprite(SceneFactory::create(QStringLiteral("SpriteParticle3D"), sys.object(),
                                            {{"maxAmount", 10},
                                             {"billboard", true},
                                             {"fadeInEffect", FADE_NONE},
                                             {"color", QColor::fromRgbF(0.95f, 0.92f, 0.85f, 0.32f)},
                                             {"castsReflections", false}}));
    // A flat cylinder stands in for the ring: the shapes have no inner radius.
    SceneObject shape(SceneFactory::create(QStringLiteral("ParticleShape3D"), sys.object(),
                                           {{"type", SHAPE_CYLINDER}, {"extents", QVector3D(0.24f, 0.02f, 0.24f)}}));
    // 0.625 is the middle of the speeds 0.35 to 0.9. Upward that gives 0.6 * 0.625 = 0.375, and a
    // spread of 75 degrees from the vertical gives 0.375 * tan 75, about 1.40, to the side, which
    // is halved for the variation.
    const double speed = 0.5 * (0.35 + 0.9);
    const float side = float(std::tan(qDegreesToRadians(75.0)) * 0.6 * speed);
    SceneObject velocity(SceneFactory::create(QStringLiteral("VectorDirection3D"), sys.object(),
                                              {{"direction", QVector3D(0, 0.6f, 0) * float(speed)},
                                               {"directionVariation", QVector3D(side * 0.5f, float(0.5 * (0.9 - 0.35)), side * 0.5f)}}));
    // emitRate is 0, so particles come only from the burst below, which releases all ten within
    // the first 27 ms.
    SceneObject emitter(SceneFactory::create(QStringLiteral("ParticleEmitter3D"), sys.object(),
                                             {{"particle", QVariant::fromValue(sprite.object())},
                                              {"shape", QVariant::fromValue(shape.object())},
                                              {"velocity", QVariant::fromValue(velocity.object())},
                                              {"emitRate", 0},
                                              {"lifeSpan", int(DUST_LIFETIME * 1000)},
                                              {"particleScale", 0.14 * SPRITE_HALF * 0.65},
                                              {"particleScaleVariation", 0.14 * SPRITE_HALF * 0.25}}));
    if (emitter)
        SceneFactory::create(QStringLiteral("EmitBurst3D"), emitter.object(),
                             {{"time", 0}, {"amount", 10}, {"duration", int(DUST_LIFETIME * 1000 * (1 - 0.92))}});
    SceneFactory::create(QStringLiteral("Gravity3D"), sys.object(),
                         {{"direction", QVector3D(0, -1, 0)}, {"magnitude", 0.5}});
    // Drops puffs that are already gone, so the list doesn't grow with every meld.
    _dust_puffs.erase(std::remove_if(_dust_puffs.begin(), _dust_puffs.end(), [](const QPointer<QObject>& p) { return p.isNull(); }),
                      _dust_puffs.end());
    _dust_puffs.emplace_back(sys.object());
    Tween* tw = clk->create_tween();
    tw->bind_to(sys.object());
    // The last particle is born by 0.027 s and lives 0.34 s, so the system is empty by about 0.37
    // s, before it is removed.
    tw->tween_interval(DUST_REMOVE_AFTER);
    tw->tween_callback([sys]() mutable { sys.destroy(); });
}

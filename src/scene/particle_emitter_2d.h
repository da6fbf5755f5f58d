#pragma once
// ParticleEmitter2D: a small 2D particle system simulated on the CPU and
// stepped by the game clock (scaled channel by default), so a hit-stop slows
// it with everything else and a test's manual clock steps it. Qt's own
// particle module runs on Qt's animation timer, which neither can reach.
//
// At most MAX_PARTICLES live at once. Particles start in a box around the
// item's origin and fly in a direction within a spread, pulled by gravity
// and slowed by damping; each has its own speed, damping and scale drawn
// from the given ranges. A particle's colour is the base colour times the
// colour ramp at its age (fraction of its lifetime) times the emitter's
// tint. One-shot emitters emit every slot once; streams re-emit each slot
// every lifetime. Explosiveness 0 spreads the emissions over the lifetime,
// 1 emits all at once.
//
// All live particles are drawn as one geometry node (one draw call) with an
// AdditiveSpriteMaterial: the texture scaled by each particle's scale, or a
// soft round dot of DOT_SIZE pixels when there is none. With no particle
// alive and nothing to emit, the emitter leaves the clock alone (idle).
#include <QColor>
#include <QImage>
#include <QMetaObject>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QSizeF>
#include <QVector4D>

#include <memory>
#include <random>
#include <vector>

#include "game_clock.h"

class AdditiveSpriteMaterial;

class ParticleEmitter2D : public QQuickItem {
    Q_OBJECT
public:
    static constexpr int MAX_PARTICLES = 56;
    static constexpr int DOT_SIZE = 64;

    struct ColorStop {
        double t = 0;  // fraction of the lifetime, 0..1
        QColor color;
    };
    struct Particle {
        bool alive = false;
        QPointF pos;  // item coordinates
        QPointF vel;  // pixels per second
        double age = 0, life = 1;
        double damping = 0;
        double scale = 1;
    };

    // clock null: GameClock::instance().
    explicit ParticleEmitter2D(QQuickItem* parent = nullptr, GameClock* clock = nullptr,
                               GameClock::Channel channel = GameClock::Channel::Scaled);
    ~ParticleEmitter2D() override;

    // ---- parameters (take effect for particles emitted afterwards)
    void set_amount(int n);  // clamped to 1..MAX_PARTICLES
    int amount() const { return _amount; }
    void set_lifetime(double seconds);
    double lifetime() const { return _lifetime; }
    void set_one_shot(bool on) { _one_shot = on; }
    bool one_shot() const { return _one_shot; }
    void set_explosiveness(double e);
    double explosiveness() const { return _explosiveness; }
    // Half-extents of the emission box around the origin.
    void set_emission_box(const QSizeF& half_extents) { _box = half_extents; }
    QSizeF emission_box() const { return _box; }
    // Need not be normalised; y grows downward.
    void set_direction(const QPointF& dir);
    QPointF direction() const { return _direction; }
    // Half-angle in degrees either side of the direction.
    void set_spread(double degrees) { _spread = degrees; }
    double spread() const { return _spread; }
    void set_initial_speed(double min, double max);
    void set_gravity(const QPointF& g) { _gravity = g; }
    QPointF gravity() const { return _gravity; }
    // Speed lost per second (pixels per second each second), never reversing.
    void set_damping(double min, double max);
    void set_scale_range(double min, double max);
    double scale_min() const { return _scale_min; }
    double scale_max() const { return _scale_max; }
    void set_color(const QColor& c) {
        _color = c;
        _color_v = to_vec(c);
    }
    QColor color() const { return _color; }
    // Stops sorted by t; empty: white all life long.
    void set_color_ramp(std::vector<ColorStop> stops);
    const std::vector<ColorStop>& color_ramp() const { return _ramp; }
    void set_tint(const QColor& c) {
        _tint = c;
        _tint_v = to_vec(c);
    }
    QColor tint() const { return _tint; }
    void set_texture(const QImage& image);
    QImage texture() const { return _texture; }
    bool has_texture() const { return _has_texture; }
    // Takes ownership; drawn with from the next frame on. Null: its own.
    void set_material(AdditiveSpriteMaterial* material);
    AdditiveSpriteMaterial* material() const { return _material_ref; }
    void set_seed(quint32 seed) { _rng.seed(seed); }
    // Steps on another clock from now on (null: GameClock::instance()).
    void set_clock(GameClock* clock);
    GameClock* clock() const { return _clock; }

    // ---- running
    // On: starts a new emission cycle at once (a one-shot emitter emits its
    // burst again). Off: emits nothing more; live particles finish.
    void set_emitting(bool on);
    bool emitting() const { return _emitting; }
    int live_count() const;
    // Not stepping: nothing alive and nothing to emit.
    bool is_idle() const { return !_awake; }
    const std::vector<Particle>& particles() const { return _particles; }
    // base × ramp(t) × tint
    QColor color_at(double t) const;
    // The same as (r, g, b, a) floats, as the drawing reads it.
    QVector4D color_vec(double t) const;
    // Seconds of channel time since the emission cycle started.
    double cycle_time() const { return _cycle_t; }

    // Advances the simulation by dt seconds (the clock calls it).
    void step(double dt);

signals:
    // A one-shot emission has emitted everything and every particle died.
    void finished();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    void wake();
    void sleep_if_done();
    void emit_slot(int slot, double already_lived);
    static void advance(Particle& p, const QPointF& gravity, double dt);
    static QVector4D to_vec(const QColor& c) {
        return QVector4D(float(c.redF()), float(c.greenF()), float(c.blueF()), float(c.alphaF()));
    }
    double uniform(double a, double b);
    double emission_offset(int slot) const;

    QPointer<GameClock> _clock;
    GameClock::Channel _channel;
    QMetaObject::Connection _tick;
    bool _awake = false;

    int _amount = 8;
    double _lifetime = 1.0;
    bool _one_shot = false;
    double _explosiveness = 0;
    QSizeF _box{0, 0};
    QPointF _direction{1, 0};
    double _spread = 45;
    double _speed_min = 0, _speed_max = 0;
    QPointF _gravity{0, 0};
    double _damp_min = 0, _damp_max = 0;
    double _scale_min = 1, _scale_max = 1;
    QColor _color = Qt::white;
    std::vector<ColorStop> _ramp;
    std::vector<std::pair<float, QVector4D>> _ramp_v;
    QColor _tint = Qt::white;
    QVector4D _color_v{1, 1, 1, 1}, _tint_v{1, 1, 1, 1};
    QImage _texture;
    bool _has_texture = false;
    bool _texture_dirty = true;
    std::unique_ptr<AdditiveSpriteMaterial> _pending_material;
    AdditiveSpriteMaterial* _material_ref = nullptr;

    bool _emitting = false;
    double _cycle_t = 0;      // time since the cycle began
    std::vector<Particle> _particles;
    std::mt19937 _rng;
};

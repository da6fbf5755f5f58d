/*
 * Simulates a fixed array of particle slots and draws the live ones as quads in a single node.
 * set_emitting starts a cycle and hooks the emitter to the clock; each tick then runs step, which
 * moves the particles, emits the slots that are due, asks for a repaint and unhooks once nothing
 * is left to do. updatePaintNode reads the same array on the render thread while the GUI thread is
 * blocked. Texture and material setters only record a change for the next paint, since scene-graph
 * objects belong to the render thread.
 */
#include "particle_emitter_2d.h"

#include <QPainter>
#include <QQuickWindow>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QSGGeometryNode>
#include <QSGTexture>

#include <algorithm>
#include <cmath>

#include "additive_sprite_material.h"

namespace {

// The one node of an emitter: its geometry, and the sprite texture it owns
// (textures are freed on the render thread, with the node).
class ParticleNode : public QSGGeometryNode {
public:
    // The geometry is a member, so only the material is flagged as owned by the node. 16-bit
    // indices suffice: 56 particles need 224 vertices.
    ParticleNode() : geometry(AdditiveSpriteMaterial::attributes(), 0, 0, QSGGeometry::UnsignedShortType) {
        geometry.setDrawingMode(QSGGeometry::DrawTriangles);
        setGeometry(&geometry);
        setFlag(OwnsMaterial, true);
    }
    ~ParticleNode() override { delete texture; }
    // Nothing alive: the renderer skips the node entirely.
    bool isSubtreeBlocked() const override { return empty; }

    QSGGeometry geometry;
    QSGTexture* texture = nullptr;
    bool empty = true;
};

// A soft white dot for emitters without a texture.
const QImage& soft_dot() {
    // Painted once on first use and then shared by the emitters that have no texture.
    static const QImage img = [] {
        const int s = ParticleEmitter2D::DOT_SIZE;
        QImage i(s, s, QImage::Format_ARGB32_Premultiplied);
        i.fill(Qt::transparent);
        QPainter p(&i);
        QRadialGradient g(QPointF(s / 2.0, s / 2.0), s / 2.0);
        g.setColorAt(0.0, QColor(255, 255, 255, 255));
        g.setColorAt(0.35, QColor(255, 255, 255, 200));
        g.setColorAt(1.0, QColor(255, 255, 255, 0));
        p.fillRect(QRectF(0, 0, s, s), g);
        return i;
    }();
    return img;
}

}  // namespace

ParticleEmitter2D::ParticleEmitter2D(QQuickItem* parent, GameClock* clock, GameClock::Channel channel)
    : QQuickItem(parent), _clock(clock ? clock : GameClock::instance()), _channel(channel),
      _rng(QRandomGenerator::global()->generate()) {
    setFlag(ItemHasContents, true);
    setAcceptedMouseButtons(Qt::NoButton);
    _particles.resize(size_t(_amount));
}

ParticleEmitter2D::~ParticleEmitter2D() = default;

void ParticleEmitter2D::set_amount(int n) {
    _amount = std::clamp(n, 1, MAX_PARTICLES);
    // The array must hold exactly _amount slots, as step and set_emitting index it by slot.
    // Shrinking drops live particles in the removed slots at once; growing adds dead ones.
    _particles.resize(size_t(_amount));
}

// The lower bound keeps the divisions by the lifetime, in step and in the age fraction used for
// drawing, finite.
void ParticleEmitter2D::set_lifetime(double seconds) { _lifetime = std::max(0.01, seconds); }

void ParticleEmitter2D::set_explosiveness(double e) { _explosiveness = std::clamp(e, 0.0, 1.0); }

void ParticleEmitter2D::set_direction(const QPointF& dir) {
    const double len = std::hypot(dir.x(), dir.y());
    // A zero vector has no direction and falls back to pointing right.
    _direction = len > 1e-9 ? dir / len : QPointF(1, 0);
}

void ParticleEmitter2D::set_initial_speed(double min, double max) {
    _speed_min = std::min(min, max);
    _speed_max = std::max(min, max);
}

void ParticleEmitter2D::set_damping(double min, double max) {
    _damp_min = std::max(0.0, std::min(min, max));
    _damp_max = std::max(0.0, std::max(min, max));
}

void ParticleEmitter2D::set_scale_range(double min, double max) {
    _scale_min = std::min(min, max);
    _scale_max = std::max(min, max);
}

void ParticleEmitter2D::set_color_ramp(std::vector<ColorStop> stops) {
    // The stable sort keeps stops with equal t in the order given, so two stops at 0.5 make a hard
    // change from the first colour to the second.
    std::stable_sort(stops.begin(), stops.end(), [](const ColorStop& a, const ColorStop& b) { return a.t < b.t; });
    _ramp = std::move(stops);
    _ramp_v.clear();
    for (const ColorStop& st : _ramp) _ramp_v.emplace_back(float(st.t), to_vec(st.color));
}

void ParticleEmitter2D::set_texture(const QImage& image) {
    _has_texture = !image.isNull();
    _texture = image;
    _texture_dirty = true;
    update();
}

void ParticleEmitter2D::set_material(AdditiveSpriteMaterial* material) {
    // Replaces a material that no paint has picked up yet. The new one has no texture from this
    // emitter, hence the dirty flag.
    _pending_material.reset(material ? material : new AdditiveSpriteMaterial);
    _material_ref = _pending_material.get();
    _texture_dirty = true;
    update();
}

// Outside the stops the nearest end colour holds; between two it is interpolated. With alpha 1 at
// t 0.2 and alpha 0 at t 0.6, t 0.3 gives k 0.25 and a ramp alpha of 0.75.
QVector4D ParticleEmitter2D::color_vec(double t) const {
    QVector4D ramp(1, 1, 1, 1);
    if (!_ramp_v.empty()) {
        const float ft = float(t);
        if (ft <= _ramp_v.front().first) {
            ramp = _ramp_v.front().second;
        } else if (ft >= _ramp_v.back().first) {
            ramp = _ramp_v.back().second;
        } else {
            for (size_t i = 1; i < _ramp_v.size(); ++i) {
                if (ft <= _ramp_v[i].first) {
                    const float span = std::max(1e-9f, _ramp_v[i].first - _ramp_v[i - 1].first);
                    const float k = (ft - _ramp_v[i - 1].first) / span;
                    ramp = _ramp_v[i - 1].second + (_ramp_v[i].second - _ramp_v[i - 1].second) * k;
                    break;
                }
            }
        }
    }
    return _color_v * ramp * _tint_v;
}

QColor ParticleEmitter2D::color_at(double t) const {
    const QVector4D c = color_vec(t);
    return QColor::fromRgbF(std::clamp(c.x(), 0.f, 1.f), std::clamp(c.y(), 0.f, 1.f), std::clamp(c.z(), 0.f, 1.f),
                            std::clamp(c.w(), 0.f, 1.f));
}

int ParticleEmitter2D::live_count() const {
    return int(std::count_if(_particles.begin(), _particles.end(), [](const Particle& p) { return p.alive; }));
}

double ParticleEmitter2D::uniform(double a, double b) {
    // An empty range draws no random number, so what a given seed produces also depends on which
    // ranges are open.
    if (b <= a) return a;
    return std::uniform_real_distribution<double>(a, b)(_rng);
}

// When in the cycle a slot emits. With 8 slots, a lifetime of 1 s and explosiveness 0, slot 2
// comes at 0.25 s; explosiveness 0.5 halves that to 0.125 s. Slot 0 is always at 0.
double ParticleEmitter2D::emission_offset(int slot) const {
    return double(slot) / double(_amount) * _lifetime * (1.0 - _explosiveness);
}

void ParticleEmitter2D::advance(Particle& p, const QPointF& gravity, double dt) {
    if (!p.alive || dt <= 0) return;
    p.vel += gravity * dt;
    const double speed = std::hypot(p.vel.x(), p.vel.y());
    if (p.damping > 0 && speed > 0) {
        // The clamp stops a particle instead of turning it round: at speed 30 with damping 100, a
        // step of 0.5 s would take off 50, so the speed becomes 0.
        const double slowed = std::max(0.0, speed - p.damping * dt);
        p.vel *= slowed / speed;
    }
    p.pos += p.vel * dt;
    p.age += dt;
    if (p.age >= p.life) p.alive = false;
}

// Overwrites the slot, even if its particle is still alive. already_lived is the time between the
// moment the emission was due and the end of the tick; advancing by it keeps a stream evenly
// spaced when ticks are long.
void ParticleEmitter2D::emit_slot(int slot, double already_lived) {
    Particle& p = _particles[size_t(slot)];
    p.alive = true;
    p.age = 0;
    p.life = _lifetime;
    p.pos = QPointF(uniform(-_box.width(), _box.width()), uniform(-_box.height(), _box.height()));
    const double base = std::atan2(_direction.y(), _direction.x());
    const double a = base + uniform(-_spread, _spread) * M_PI / 180.0;
    const double speed = uniform(_speed_min, _speed_max);
    p.vel = QPointF(std::cos(a), std::sin(a)) * speed;
    p.damping = uniform(_damp_min, _damp_max);
    p.scale = uniform(_scale_min, _scale_max);
    advance(p, _gravity, already_lived);
}

void ParticleEmitter2D::set_emitting(bool on) {
    _emitting = on;
    if (!on) {
        sleep_if_done();
        return;
    }
    _cycle_t = 0;
    // Slots due at time 0 have to be emitted here, because step takes only emissions later than
    // the start of its interval.
    for (int i = 0; i < _amount; ++i)
        if (emission_offset(i) <= 0) emit_slot(i, 0);
    wake();
    update();
}

void ParticleEmitter2D::step(double dt) {
    if (dt < 0) dt = 0;
    // Existing particles move before new ones are emitted; the other way round, new ones would be
    // advanced twice in this tick.
    for (Particle& p : _particles) advance(p, _gravity, dt);
    if (_emitting) {
        const double t0 = _cycle_t, t1 = _cycle_t + dt;
        for (int i = 0; i < _amount; ++i) {
            const double o = emission_offset(i);
            double e = o;
            // Finds the slot's latest emission up to t1. With offset 0.25, lifetime 1 and t1 2.30,
            // e is 2.25; if t0 was 2.20, the slot emits with 0.05 s already lived. Repeats missed
            // in a very long step are skipped, as their particles would be dead by now.
            if (!_one_shot && t1 >= o) e = o + std::floor((t1 - o) / _lifetime) * _lifetime;
            // The interval excludes t0 and includes t1, so an emission that falls on a tick
            // boundary happens once, in the tick that ends there.
            if (e > t0 && e <= t1) emit_slot(i, t1 - e);
        }
        _cycle_t = t1;
        // Offsets grow with the slot number, so the last slot's offset marks the end of the burst.
        if (_one_shot && t1 >= emission_offset(_amount - 1)) _emitting = false;
    }
    update();
    sleep_if_done();
}

void ParticleEmitter2D::set_clock(GameClock* clock) {
    if (!clock) clock = GameClock::instance();
    if (clock == _clock) return;
    // Only an awake emitter moves its connection; a sleeping one connects to the new clock when it
    // next wakes. The cycle time carries on, as it is summed from deltas.
    const bool was_awake = _awake;
    if (_awake) {
        disconnect(_tick);
        _awake = false;
    }
    _clock = clock;
    if (was_awake) wake();
}

void ParticleEmitter2D::wake() {
    if (_awake || !_clock) return;
    _awake = true;
    _tick = connect(_clock, &GameClock::ticked, this, [this](double scaled_dt, double real_dt) {
        step(_channel == GameClock::Channel::Real ? real_dt : scaled_dt);
    });
}

void ParticleEmitter2D::sleep_if_done() {
    if (_emitting || live_count() > 0) return;
    const bool was_awake = _awake;
    if (_awake) {
        disconnect(_tick);
        _awake = false;
    }
    // Only the change from awake to asleep signals, so stopping an idle emitter again stays
    // silent. The state is already settled here, and a handler may start the next burst.
    if (was_awake && _one_shot) emit finished();
}

QSGNode* ParticleEmitter2D::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<ParticleNode*>(old);
    if (!node) {
        node = new ParticleNode;
        // A material dies with its node, so a new node needs another one unless the owner has just
        // supplied it.
        if (!_pending_material) {
            _pending_material = std::make_unique<AdditiveSpriteMaterial>();
            _material_ref = _pending_material.get();
        }
    }
    if (_pending_material) {
        node->setMaterial(_pending_material.release());  // frees the one it had
        _texture_dirty = true;
    }
    auto* mat = static_cast<AdditiveSpriteMaterial*>(node->material());
    // Without a window no texture can be made; the flag stays set and a later paint tries again.
    if (_texture_dirty && window()) {
        const QImage& img = _has_texture ? _texture : soft_dot();
        QSGTexture* tex = window()->createTextureFromImage(img);
        tex->setFiltering(QSGTexture::Linear);
        tex->setMipmapFiltering(QSGTexture::None);
        // The material gets the new texture before the old one is deleted, so it is not left
        // pointing at a freed texture.
        mat->set_texture(tex);
        delete node->texture;
        node->texture = tex;
        _texture_dirty = false;
        node->markDirty(QSGNode::DirtyMaterial);
    }

    const QSizeF sprite = _has_texture ? QSizeF(_texture.size()) : QSizeF(DOT_SIZE, DOT_SIZE);
    const int n = live_count();
    QSGGeometry& g = node->geometry;
    // Four vertices and six indices per live particle: 3 particles take 12 and 18. The buffers are
    // filled anew on every paint, since the live set changes.
    g.allocate(4 * n, 6 * n);
    auto* v = static_cast<AdditiveSpriteMaterial::Vertex*>(g.vertexData());
    quint16* idx = g.indexDataAsUShort();
    int k = 0;
    for (const Particle& p : _particles) {
        if (!p.alive) continue;
        const QVector4D c = color_vec(p.age / p.life);
        const float r = c.x(), gr = c.y(), b = c.z(), a = c.w();
        const float hw = float(sprite.width() * p.scale * 0.5), hh = float(sprite.height() * p.scale * 0.5);
        const float x = float(p.pos.x()), y = float(p.pos.y());
        v[4 * k + 0] = {x - hw, y - hh, 0, 0, r, gr, b, a};
        v[4 * k + 1] = {x + hw, y - hh, 1, 0, r, gr, b, a};
        v[4 * k + 2] = {x + hw, y + hh, 1, 1, r, gr, b, a};
        v[4 * k + 3] = {x - hw, y + hh, 0, 1, r, gr, b, a};
        const quint16 base = quint16(4 * k);
        // Two triangles that share the diagonal from top left to bottom right. The second live
        // particle (k 1) gets 4, 5, 6 and 4, 6, 7.
        const quint16 quad[6] = {base, quint16(base + 1), quint16(base + 2), base, quint16(base + 2),
                                 quint16(base + 3)};
        std::copy(quad, quad + 6, idx + 6 * k);
        ++k;
    }
    node->markDirty(QSGNode::DirtyGeometry);
    const bool empty = n == 0;
    if (empty != node->empty) {
        node->empty = empty;
        // The renderer has to be told when the blocked state flips, so it is marked only on a
        // change between empty and not empty.
        node->markDirty(QSGNode::DirtySubtreeBlocked);
    }
    return node;
}

/*
 * Grows glowing curves between pairs of cards and turns them into scene-graph vertices. Entering a
 * window loads the sprite and starts a clock tween, which drives set_progress; clock ticks
 * separately advance the pulse time. Both merely store a number and request a redraw.
 * updatePaintNode then maps the cards' positions, asks arc_frame for points, strokes and sprites,
 * and writes them into buffers built on its first call. The arc count is therefore fixed by the
 * pairs present at that first call.
 */
#include "score_transfer_arc_overlay.h"

#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGTexture>

#include <algorithm>
#include <cmath>

#include "additive_sprite_material.h"
#include "app_config.h"
#include "game_clock.h"
#include "juice_manager.h"
#include "resource_locator.h"
#include "tween.h"

namespace {

using Vertex = AdditiveSpriteMaterial::Vertex;

// Two vertices, one on each side of the curve, for each of the 29 points: 58 per strip.
constexpr int STRIP_VERTICES = 2 * (ScoreTransferArcOverlay::SEGMENTS + 1);
// The nine sparks plus head glow, head core and source glow make 12. This must equal the number of
// sprites arc_frame pushes, because updatePaintNode indexes them up to this count.
constexpr int SPRITE_QUADS = ScoreTransferArcOverlay::SPARKS + 3;
constexpr float AA_PX = 1.0f;  // soft fringe added on each side of a stroke

// One layer of one arc: its geometry, allocated once; skipped by the
// renderer while it has nothing to show.
class LayerNode : public QSGGeometryNode {
public:
    // The geometry is a member, so OwnsGeometry stays unset and the base class does not delete it;
    // the material is heap-allocated and goes with the node.
    LayerNode(int vertices, int indices, unsigned int mode)
        : geometry(AdditiveSpriteMaterial::attributes(), vertices, indices, QSGGeometry::UnsignedShortType) {
        geometry.setDrawingMode(mode);
        geometry.setVertexDataPattern(QSGGeometry::DynamicPattern);
        setGeometry(&geometry);
        setFlag(OwnsMaterial, true);
    }
    bool isSubtreeBlocked() const override { return empty; }
    // The renderer asks isSubtreeBlocked again only after this dirty flag, so changing the field
    // directly would not show or hide the layer. The early return avoids needless scene changes on
    // frames where visibility stays the same.
    void set_empty(bool e) {
        if (e == empty) return;
        empty = e;
        markDirty(DirtySubtreeBlocked);
    }
    QSGGeometry geometry;
    bool empty = true;
};

// The overlay's root: owns the two textures (freed on the render thread,
// with the nodes) and knows its layers.
class ArcRoot : public QSGNode {
public:
    ~ArcRoot() override {
        delete stroke_tex;
        delete sprite_tex;
    }
    QSGTexture* stroke_tex = nullptr;
    QSGTexture* sprite_tex = nullptr;
    // Per arc: glow, body, core, then the sprites (null without the sprite).
    std::vector<std::array<LayerNode*, 4>> arcs;
};

// Across a stroke: opaque in the middle, fading to nothing at both edges,
// so the strip's long edges come out antialiased.
QImage stroke_profile() {
    const int w = 32;
    QImage img(w, 2, QImage::Format_ARGB32_Premultiplied);
    for (int x = 0; x < w; ++x) {
        const double d = std::abs((x + 0.5) / w * 2.0 - 1.0);  // 0 centre, 1 edge
        // The outer 35 % on each side fades by smoothstep and the rest is opaque. The outermost
        // texel has d = 0.969, so a = 0.089 and v = 6 of 255.
        const double a = std::clamp((1.0 - d) / 0.35, 0.0, 1.0);
        // The same value goes into colour and alpha because the image format is premultiplied.
        const int v = int(std::lround(255 * a * a * (3 - 2 * a)));
        for (int y = 0; y < 2; ++y) img.setPixel(x, y, qRgba(v, v, v, v));
    }
    return img;
}

Vertex vtx(const QPointF& p, float u, float v, const QColor& c) {
    return {float(p.x()), float(p.y()), u, v, float(c.redF()), float(c.greenF()), float(c.blueF()), float(c.alphaF())};
}

// Alpha is clamped here because callers compute it from taper and pulse; the colour channels must
// already lie in 0 to 1.
QColor rgba(double r, double g, double b, double a) {
    return QColor::fromRgbF(float(r), float(g), float(b), float(std::clamp(a, 0.0, 1.0)));
}

}  // namespace

// ------------------------------------------------------------ geometry

double ScoreTransferArcOverlay::pulse_at(double t) { return 0.86 + 0.14 * std::sin(5.2 * t); }

// Lifts the midpoint upwards (y grows downwards) by 22 % of the distance, held between 34 and 56
// px. Cards 200 px apart give a lift of 44 px, and the curve itself peaks at half of that, 22 px
// above the midpoint.
QPointF ScoreTransferArcOverlay::control_point(const QPointF& a, const QPointF& b) {
    const double span = std::max(80.0, std::hypot(b.x() - a.x(), b.y() - a.y()));
    const double lift = std::clamp(span * 0.22, 34.0, 56.0);
    return (a + b) / 2 - QPointF(0, lift);
}

QPointF ScoreTransferArcOverlay::bezier(const QPointF& a, const QPointF& c, const QPointF& b, double u) {
    const QPointF p = a + (c - a) * u;
    const QPointF q = c + (b - c) * u;
    return p + (q - p) * u;
}

// Has no state: the same arguments give the same frame. The segments are always spread over the
// grown part alone, so the vertex count never changes while the arc grows. At progress 0.5, point
// 14 of 28 lies at u = 0.25 of the full curve.
ScoreTransferArcOverlay::ArcFrame ScoreTransferArcOverlay::arc_frame(const QPointF& a, const QPointF& b,
                                                                     double progress, double t,
                                                                     bool with_sprites) {
    ArcFrame f;
    const QPointF c = control_point(a, b);
    const double pulse = pulse_at(t);
    f.points[0] = a;
    for (int i = 1; i <= SEGMENTS; ++i) {
        const double frac = double(i) / SEGMENTS;
        f.points[std::size_t(i)] = bezier(a, c, b, frac * progress);
        // Runs from about 0.01 at the first segment to 1 at the head, so strokes start thin and
        // faint at the payer and end at 13, 6.6 and 3 px for glow, body and core.
        const double taper = std::pow(frac, 1.35);
        auto& s = f.strokes[std::size_t(i - 1)];
        s[0] = {rgba(0.98, 0.56, 0.16, 0.06 + 0.34 * taper * pulse), 1.5 + 11.5 * taper};
        s[1] = {rgba(1.0, 0.84, 0.34, 0.12 + 0.68 * taper * pulse), 1.0 + 5.6 * taper};
        s[2] = {rgba(1.0, 0.97, 0.82, 0.14 + 0.84 * taper), 0.6 + 2.4 * taper};
    }
    if (!with_sprites) return f;
    for (int k = 0; k < SPARKS; ++k) {
        // Sparks trail the head: at progress 1 they sit from u = 0.28 to 0.936. The upper bound is
        // at least 0.02 because std::clamp requires its low bound not to exceed its high one.
        const double u = std::clamp(progress * (0.28 + 0.082 * k), 0.02, std::max(0.02, progress));
        const QPointF drift(7.5 * std::sin(3.7 * k + 3.1 * t), -6.5 * std::cos(2.3 * k + 2.6 * t) - 2);
        const double size = (6 + 3.5 * (k % 3)) * (0.65 + 0.35 * std::sin(4.5 * t + k));
        f.sprites.push_back({bezier(a, c, b, u) + drift, size, rgba(1.0, 0.88, 0.48, (0.32 + 0.48 * k / 8.0) * pulse)});
    }
    const QPointF head = bezier(a, c, b, progress);
    f.sprites.push_back({head, 44 * pulse, rgba(1.0, 0.76, 0.28, 0.85)});
    f.sprites.push_back({head, 20 * pulse, rgba(1.0, 0.98, 0.88, 0.98)});
    f.sprites.push_back({a, 20, rgba(1.0, 0.72, 0.26, 0.45 * pulse)});
    return f;
}

// ------------------------------------------------------------ the item

ScoreTransferArcOverlay::ScoreTransferArcOverlay(QQuickItem* parent, Services services)
    : QQuickItem(parent), _svc(services) {
    setObjectName(QStringLiteral("ScoreTransferArcOverlay"));
    setFlag(ItemHasContents, true);
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptTouchEvents(false);
}

ScoreTransferArcOverlay::~ScoreTransferArcOverlay() {
    disconnect(_tick);
    if (_tween) _tween->kill();
}

GameClock* ScoreTransferArcOverlay::clock() const { return _svc.clock ? _svc.clock : GameClock::instance(); }

bool ScoreTransferArcOverlay::reduce_motion() const {
    const AppConfig* c = _svc.config ? _svc.config : AppConfig::instance();
    return c && c->reduce_motion;
}

void ScoreTransferArcOverlay::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    // The _started check keeps a later move to another window from running the animation and its
    // impact a second time.
    if (change == ItemSceneChange && data.window && !_started) start();
}

void ScoreTransferArcOverlay::start() {
    _started = true;
    const QString path = ResourceLocator::resolve(EMBER_SPRITE);
    if (!path.isEmpty()) _sprite = QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // No tick or tween is created on this path. Marking the impact as done also keeps a later
    // complete_immediately from firing it.
    if (reduce_motion()) {
        _progress = 1;
        _impacted = true;
        update();
        return;
    }
    GameClock* c = clock();
    _tick = connect(c, &GameClock::ticked, this, [this](double scaled_dt, double) { on_frame(scaled_dt); });
    // The tween's callback holds a guarded pointer, so a step arriving after the overlay is
    // destroyed does nothing.
    QPointer<ScoreTransferArcOverlay> self = this;
    _tween = c->create_tween();
    _tween->bind_to(this);
    _tween->tween_interval(std::max(0.0, start_delay))
        .tween_method([self](double p) { if (self) self->set_progress(p); }, 0.0, 1.0, GROW_SEC)
        .set_easing(QEasingCurve::OutExpo);
}

void ScoreTransferArcOverlay::set_progress(double p) {
    _progress = p;
    // The flag is set before the callback runs, so a callback that calls complete_immediately
    // cannot fire the impact twice. The callback must not delete the overlay directly, since
    // update() still runs on it afterwards. With the exponential ease-out, 94 % is reached roughly
    // 0.21 s into the growth.
    if (!_impacted && _progress >= IMPACT_AT) {
        _impacted = true;
        fire_impact();
    }
    update();
}

// One call at most, however many pairs share a winner. If no winner card is left the callback is
// skipped, and the impact still counts as done.
void ScoreTransferArcOverlay::fire_impact() {
    if (!on_winner_impact) return;
    for (const Pair& pr : pairs) {
        if (!pr.to_node) continue;
        on_winner_impact(pr.to_node);
        return;
    }
}

// The tween is killed first so that no later step can write a smaller progress over the 1. The
// tick connection stays, so a started overlay goes on pulsing.
void ScoreTransferArcOverlay::complete_immediately() {
    if (_tween) _tween->kill();
    _tween = nullptr;
    _progress = 1;
    if (!_impacted) {
        _impacted = true;
        fire_impact();
    }
    update();
}

void ScoreTransferArcOverlay::on_frame(double dt) {
    // Time stands still until the arcs pass 5 %, so the pulse begins from t = 0. The setting is
    // read on each tick, so turning reduce_motion on midway freezes the pulse and drift.
    if (_progress <= 0.05 || reduce_motion()) return;
    _t += dt;
    update();
}

// On false the outputs are left unwritten, so callers must test the result before using them.
bool ScoreTransferArcOverlay::endpoints(int i, QPointF* a, QPointF* b) const {
    if (i < 0 || i >= int(pairs.size())) return false;
    const Pair& p = pairs[std::size_t(i)];
    if (!p.from_node || !p.to_node) return false;
    // The top centre of each card, one pixel in.
    *a = p.from_node->mapToItem(this, QPointF(p.from_node->width() / 2, 1));
    *b = p.to_node->mapToItem(this, QPointF(p.to_node->width() / 2, 1));
    return true;
}

// Qt calls this on the render thread while the GUI thread is blocked, which is what permits
// reading the cards, pairs and progress here without locks.
QSGNode* ScoreTransferArcOverlay::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* root = static_cast<ArcRoot*>(old);
    const bool sprites = !_sprite.isNull();
    if (!root) {
        root = new ArcRoot;
        if (window()) {
            root->stroke_tex = window()->createTextureFromImage(stroke_profile());
            root->stroke_tex->setFiltering(QSGTexture::Linear);
            if (sprites) {
                root->sprite_tex = window()->createTextureFromImage(_sprite);
                root->sprite_tex->setFiltering(QSGTexture::Linear);
            }
        }
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            std::array<LayerNode*, 4> layers{};
            for (int l = 0; l < 3; ++l) {
                auto* n = new LayerNode(STRIP_VERTICES, 0, QSGGeometry::DrawTriangleStrip);
                auto* m = JuiceManager::make_additive_material();
                m->set_texture(root->stroke_tex);
                n->setMaterial(m);
                root->appendChildNode(n);
                layers[std::size_t(l)] = n;
                ++_allocations;
            }
            if (sprites && root->sprite_tex) {
                auto* n = new LayerNode(4 * SPRITE_QUADS, 6 * SPRITE_QUADS, QSGGeometry::DrawTriangles);
                auto* m = JuiceManager::make_additive_material();
                m->set_texture(root->sprite_tex);
                n->setMaterial(m);
                // Indices never change, so they are written once. Two triangles share each quad's
                // diagonal; quad 1 gets 4, 5, 6, 4, 6, 7.
                quint16* idx = n->geometry.indexDataAsUShort();
                for (int q = 0; q < SPRITE_QUADS; ++q) {
                    const quint16 b = quint16(4 * q);
                    const quint16 quad[6] = {b, quint16(b + 1), quint16(b + 2), b, quint16(b + 2), quint16(b + 3)};
                    std::copy(quad, quad + 6, idx + 6 * q);
                }
                root->appendChildNode(n);
                layers[3] = n;
                ++_allocations;
            }
            root->arcs.push_back(layers);
        }
    }
    ++_frames_drawn;
    for (std::size_t i = 0; i < root->arcs.size(); ++i) {
        auto& layers = root->arcs[i];
        QPointF a, b;
        // Covers the start delay as well: progress is still 0, so the layers stay blocked. The
        // progress test comes first, and a and b are valid only when show is true.
        const bool show = _progress > 0.01 && endpoints(int(i), &a, &b);
        for (LayerNode* n : layers)
            if (n) n->set_empty(!show);
        if (!show) continue;
        const ArcFrame f = arc_frame(a, b, _progress, _t, sprites);
        for (int l = 0; l < 3; ++l) {
            LayerNode* n = layers[std::size_t(l)];
            auto* v = static_cast<Vertex*>(n->geometry.vertexData());
            for (int j = 0; j <= SEGMENTS; ++j) {
                const QPointF p = f.points[std::size_t(j)];
                const QPointF prev = f.points[std::size_t(std::max(0, j - 1))];
                const QPointF next = f.points[std::size_t(std::min(SEGMENTS, j + 1))];
                // The direction comes from the neighbours on both sides, which smooths the joints;
                // at the two ends the point itself stands in for the missing neighbour.
                QPointF d = next - prev;
                const double len = std::hypot(d.x(), d.y());
                // Coinciding points, as when both cards map to the same place, have no direction;
                // a horizontal one avoids dividing by zero.
                d = len > 1e-6 ? d / len : QPointF(1, 0);
                const QPointF normal(-d.y(), d.x());
                // A point takes the style of the segment that ends at it, and point 0 borrows that
                // of the first segment.
                const Stroke& s = f.strokes[std::size_t(std::max(0, j - 1))][std::size_t(l)];
                // The glow at the head is 13 px wide, so its vertices lie 7.5 px to each side of
                // the curve. The u coordinate runs 0 to 1 between them, across the fading profile.
                const double half = s.width / 2 + AA_PX;
                v[2 * j] = vtx(p + normal * half, 0, 0.5f, s.color);
                v[2 * j + 1] = vtx(p - normal * half, 1, 0.5f, s.color);
            }
            // Rewriting vertex data in place is invisible to the renderer; without this mark it
            // would keep drawing the previous vertices.
            n->markDirty(QSGNode::DirtyGeometry);
        }
        if (LayerNode* n = layers[3]) {
            auto* v = static_cast<Vertex*>(n->geometry.vertexData());
            for (int q = 0; q < SPRITE_QUADS; ++q) {
                const Sprite& s = f.sprites[std::size_t(q)];
                const double h = s.size / 2;
                const QPointF c = s.centre;
                v[4 * q + 0] = vtx(c + QPointF(-h, -h), 0, 0, s.color);
                v[4 * q + 1] = vtx(c + QPointF(h, -h), 1, 0, s.color);
                v[4 * q + 2] = vtx(c + QPointF(h, h), 1, 1, s.color);
                v[4 * q + 3] = vtx(c + QPointF(-h, h), 0, 1, s.color);
            }
            n->markDirty(QSGNode::DirtyGeometry);
        }
    }
    return root;
}

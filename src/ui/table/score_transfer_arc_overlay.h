#pragma once
// ScoreTransferArcOverlay: the glowing arcs of a settlement that carry each
// payer's points from the payer's card to the winner's card. A transparent
// item over the settlement's stage that takes no input. Its fields are set
// before it enters the tree; on entering it starts by itself: it waits
// start_delay, then grows every arc from 0 to 1 in 0.52 s (exponential
// ease-out) on one game-clock tween, and the first time the arcs are 94 %
// grown it calls on_winner_impact once with the first winner card still
// alive. Once the arcs pass 5 % they pulse and their sparks drift (a clock
// t advanced by the frame time) until the overlay is freed. Under
// reduce_motion it starts arrived, without the impact, and stays still.
//
// Drawing: per arc, three stroke layers (glow, body, core), each one
// geometry holding the 28 segments of the quadratic arc as one tapered
// triangle strip, and one geometry of textured quads for the ember sprite's
// sparks, head and source glows (only when the sprite is there). All use
// the additive material, so the draw calls per frame are fixed per arc
// layer and the vertices are rewritten in place, never reallocated after
// the first frame. The endpoints are mapped from the two cards at every
// redraw; a pair whose card has been freed is not drawn.
//
// The geometry itself is the pure function arc_frame, tested without a
// window.
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>

#include <array>
#include <functional>
#include <vector>

class AppConfig;
class GameClock;
class Tween;

struct ArcOverlayServices {
    GameClock* clock = nullptr;   // null: the run's clock
    AppConfig* config = nullptr;  // null: the run's settings
};

class ScoreTransferArcOverlay : public QQuickItem {
    Q_OBJECT
public:
    static constexpr int SEGMENTS = 28;
    static constexpr int SPARKS = 9;
    static constexpr double GROW_SEC = 0.52;
    static constexpr double IMPACT_AT = 0.94;
    static constexpr double DEFAULT_DELAY = 0.78;
    static inline const QString EMBER_SPRITE = QStringLiteral("assets/vfx/ember_glow_soft.png");

    struct Pair {
        QPointer<QQuickItem> from_node;  // the paying seat's card
        QPointer<QQuickItem> to_node;    // the winner's card
    };
    using Services = ArcOverlayServices;

    // ---- the pure geometry of one arc at one moment
    struct Stroke {
        QColor color;  // straight colour with the stroke's alpha
        double width = 0;
    };
    struct Sprite {
        QPointF centre;
        double size = 0;  // square side, px
        QColor color;
    };
    struct ArcFrame {
        // SEGMENTS + 1 points: B(0), then the end of each segment.
        std::array<QPointF, SEGMENTS + 1> points;
        // Per segment (index i-1 for segment i), per layer: glow, body, core.
        std::array<std::array<Stroke, 3>, SEGMENTS> strokes;
        // Sparks, then the head glow, the head core and the source glow;
        // empty without the sprite.
        std::vector<Sprite> sprites;
    };
    static double pulse_at(double t);
    // The control point of the arc from a to b.
    static QPointF control_point(const QPointF& a, const QPointF& b);
    static QPointF bezier(const QPointF& a, const QPointF& c, const QPointF& b, double u);
    static ArcFrame arc_frame(const QPointF& a, const QPointF& b, double progress, double t, bool with_sprites);

    explicit ScoreTransferArcOverlay(QQuickItem* parent = nullptr, Services services = {});
    ~ScoreTransferArcOverlay() override;

    // ---- fields, set before the overlay enters the tree
    std::vector<Pair> pairs;
    std::function<void(QQuickItem*)> on_winner_impact;
    double start_delay = DEFAULT_DELAY;

    // Finishes at once: the tween stops for good, progress 1, the impact
    // unless it has fired already.
    void complete_immediately();

    double progress() const { return _progress; }
    bool impacted() const { return _impacted; }
    double anim_time() const { return _t; }
    bool started() const { return _started; }
    bool has_sprite() const { return !_sprite.isNull(); }
    Tween* tween() const { return _tween; }
    // Frames drawn and the vertex buffer (re)allocations made, for the bench.
    int frames_drawn() const { return _frames_drawn; }
    int allocations() const { return _allocations; }
    // The endpoints of pair i in the overlay's coordinates; false when one
    // of its cards is gone.
    bool endpoints(int i, QPointF* a, QPointF* b) const;

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    void start();
    void set_progress(double p);
    void fire_impact();
    void on_frame(double dt);
    bool reduce_motion() const;
    GameClock* clock() const;

    Services _svc;
    double _progress = 0;
    bool _impacted = false;
    bool _started = false;
    double _t = 0;
    QImage _sprite;
    QPointer<Tween> _tween;
    QMetaObject::Connection _tick;
    int _frames_drawn = 0;
    int _allocations = 0;
};

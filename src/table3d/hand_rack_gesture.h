#pragma once
// The rack's pointer gestures as a state machine on plain pointer records:
// hover, select, tap-again or drag-up to discard, slide-select while no
// discard is allowed, the gold guard, and which tile the frame loop shows
// dragged, selected or hovered. It never sees a Qt event: the rack turns
// events into records, and the machine reports what to do through its
// Host, in the order the player's action implies (tests log that order).
#include <QPointF>
#include <QString>

#include <cstdint>

struct PointerRecord {
    enum class Kind : std::uint8_t {
        MousePress,
        MouseRelease,
        MouseMove,   // hover, or a drag while a press is under way
        TouchPress,
        TouchRelease,
        TouchMove,
        Cancel,      // the platform took the pointer away (touch cancel, ungrab)
    };
    Kind kind = Kind::MouseMove;
    QPointF point;
    int finger = -1;         // touch point id
    bool left_button = true; // mouse press/release: the button was the left one
    bool from_touch = false; // the device is a touchscreen (a mouse event synthesised from a touch)
    std::int64_t time_ms = 0;
};

class HandRackGesture {
public:
    struct TileInfo {
        int id = -1;
        QString kind;
        bool is_gold = false;
    };
    // What the machine reads and where it reports.
    class Host {
    public:
        virtual ~Host() = default;
        // Blocked, hidden, without a camera or with an empty hand: no input.
        virtual bool accepts_input() const = 0;
        virtual bool can_discard() const = 0;
        virtual int tile_count() const = 0;
        virtual TileInfo tile(int index) const = 0;
        virtual int hit_test(const QPointF& point) const = 0;

        // A tile was selected: show it raised at once (before its signals).
        virtual void raise_selected(int index) = 0;
        // About to ask for a discard: remember the tile's place, nudge it.
        virtual void prepare_discard(int index) = 0;
        virtual void hovered(const QString& kind) = 0;
        virtual void selected(int index) = 0;  // -1: the selection was cleared
        virtual void discard_requested(int tile_id, const QString& kind) = 0;
        virtual void drag_status(bool active, bool ready_to_release, bool is_gold) = 0;
        virtual void play_sfx(const QString& cue, double pitch) = 0;
        virtual void vibrate(int ms) = 0;
        virtual void toast(const QString& message, const QString& level) = 0;
    };

    static constexpr double MOVE_SLOP_PX = 10;
    static constexpr std::int64_t MOUSE_AFTER_TOUCH_MS = 600;
    static inline const QString TICK = QStringLiteral("select_tick");
    static constexpr double TICK_PITCH = 1.0, DETENT_TICK_PITCH = 1.18;
    static constexpr int SELECT_VIBRATE_MS = 8, DETENT_VIBRATE_MS = 14, GOLD_WARN_VIBRATE_MS = 24;
    // %1: the tile's Chinese name
    static inline const QString GOLD_WARNING =
        QStringLiteral("「%1」为本局金牌！再次点击或上滑确认打金（将锁平胡一圈）");

    explicit HandRackGesture(Host* host) : _host(host) {}

    void handle(const PointerRecord& r);
    // Ends the press under way (a drag reports its end); the selection stays.
    void cancel();
    // A new view: end the gesture and forget selection, hover and the gold
    // confirmation, without signals.
    void reset_for_view();
    // Selects as a tap would (select_tile_by_id).
    void select(int index);

    int selected_index() const { return _selected; }
    int hovered_index() const { return _hovered; }
    int dragged_index() const { return _dragged; }
    int pressed_index() const { return _press ? _pressed : -1; }
    bool detent_crossed() const { return _crossed; }
    QPointF travel() const { return _travel; }
    int gold_confirmation() const { return _gold_confirm; }
    bool tracking_finger() const { return _finger >= 0; }

private:
    void begin_press(const QPointF& p);
    void drag_move(const QPointF& p);
    void end_press();
    void hover(const QPointF& p);
    void request_discard(int index);

    Host* _host;
    int _finger = -1;
    std::int64_t _last_touch_ms = -10000;
    bool _press = false;
    int _pressed = -1;
    QPointF _press_point;
    QPointF _travel;
    bool _moved = false;
    int _dragged = -1;
    bool _crossed = false;
    int _selected = -1;
    int _hovered = -1;
    int _gold_confirm = -1;
};

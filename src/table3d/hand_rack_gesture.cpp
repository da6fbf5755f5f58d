/*
 * Turns pointer records into selecting, dragging and discarding, reported through the host. A
 * press only notes its tile; a move past the slop either drags that tile or slides the selection,
 * and the release decides whether to discard, select or do nothing. Mouse and touch share the same
 * press state, kept apart by the tracked finger and the time of the last touch. The release clears
 * the press fields before it reports anything.
 */
#include "hand_rack_gesture.h"

#include <cmath>

#include "fuzhou_evaluator.h"
#include "hand_rack_layout.h"

using Kind = PointerRecord::Kind;

void HandRackGesture::handle(const PointerRecord& r) {
    if (!_host->accepts_input()) return;
    switch (r.kind) {
    case Kind::Cancel:
        // A finger the platform took away never sends its release: without
        // this it would stay tracked and shut out every later touch.
        cancel();
        return;
    case Kind::TouchPress:
        _last_touch_ms = r.time_ms;
        if (_finger >= 0) return;  // a second finger
        // A finger that lands beside the tiles is tracked too, so a second one cannot start a
        // press until it lifts or is cancelled.
        _finger = r.finger;
        begin_press(r.point);
        return;
    case Kind::TouchRelease:
        _last_touch_ms = r.time_ms;
        if (r.finger != _finger) return;
        _finger = -1;
        end_press();
        return;
    case Kind::TouchMove:
        _last_touch_ms = r.time_ms;
        if (r.finger == _finger && _press) drag_move(r.point);
        return;
    case Kind::MousePress:
    case Kind::MouseRelease:
    case Kind::MouseMove:
        break;
    }
    // mouse: ignore what a touch made, and anything just after a touch
    if (r.from_touch || r.time_ms - _last_touch_ms < MOUSE_AFTER_TOUCH_MS) return;
    if (r.kind == Kind::MouseMove) {
        if (_press) drag_move(r.point);
        else hover(r.point);
        return;
    }
    if (!r.left_button) return;
    if (r.kind == Kind::MousePress) begin_press(r.point);
    else end_press();
}

void HandRackGesture::hover(const QPointF& p) {
    const int hit = _host->hit_test(p);
    if (hit == _hovered) return;
    _hovered = hit;
    // Off the tiles the hover falls back to the selected tile's kind, or to an empty string
    // without a selection.
    if (hit >= 0) _host->hovered(_host->tile(hit).kind);
    else _host->hovered(_selected >= 0 ? _host->tile(_selected).kind : QString());
}

void HandRackGesture::begin_press(const QPointF& p) {
    const int hit = _host->hit_test(p);
    if (hit < 0) {
        // A press beside the tiles drops the selection and a pending gold confirmation, and stays
        // silent if nothing was selected.
        if (_selected >= 0) {
            _selected = -1;
            _gold_confirm = -1;
            _host->selected(-1);
            _host->hovered(QString());
        }
        return;
    }
    _press = true;
    _pressed = hit;
    _press_point = p;
    _travel = QPointF();
    _crossed = false;
    _moved = false;
}

void HandRackGesture::drag_move(const QPointF& p) {
    const QPointF d = p - _press_point;
    // The distance is measured from the press point and must exceed the slop: a move of (6, 8) is
    // exactly 10 px and still counts as a tap.
    if (std::hypot(d.x(), d.y()) <= MOVE_SLOP_PX) return;
    _moved = true;
    if (_host->can_discard()) {
        _dragged = _pressed;
        _travel = d;
        // Screen y grows downward, so an upward drag is negative: d.y() = -40 gives 40 >= 36 and
        // arms the discard.
        const bool crossed = -d.y() >= HandRackGeom::DRAG_DETENT_PX;
        // One tick per crossing: staying above the detent is silent, dropping below and rising
        // again ticks anew.
        if (crossed && !_crossed) {
            _host->vibrate(DETENT_VIBRATE_MS);
            _host->play_sfx(TICK, DETENT_TICK_PITCH);
        }
        _crossed = crossed;
        _host->drag_status(true, _crossed, _host->tile(_dragged).is_gold);
        return;
    }
    // no discard allowed: sliding across the hand selects each tile passed
    const int hit = _host->hit_test(p);
    if (hit >= 0 && hit != _selected) select(hit);
}

void HandRackGesture::end_press() {
    if (!_press) return;
    // Copies, because the fields are reset before the host is called and would otherwise be lost
    // to the tests below.
    const int pressed = _pressed;
    const bool dragged = _dragged >= 0, crossed = _crossed, moved = _moved;
    _press = false;
    _pressed = -1;
    _dragged = -1;
    _crossed = false;
    if (dragged) _host->drag_status(false, false, false);
    // The hand may have shrunk during the press, so the index is checked again before use.
    if (pressed < 0 || pressed >= _host->tile_count()) return;
    if (dragged) {
        // A drag let go below the detent does nothing, not even select. Permission is asked again
        // since it may have ended during the drag.
        if (crossed && _host->can_discard()) request_discard(pressed);
        return;
    }
    if (moved) return;  // a slide-select keeps what it selected
    if (pressed == _selected && _host->can_discard()) request_discard(pressed);
    else select(pressed);
}

void HandRackGesture::select(int index) {
    if (index < 0 || index >= _host->tile_count()) return;
    _selected = index;
    // Any selection made here takes back a gold warning, so that tile must be warned about again.
    _gold_confirm = -1;
    _host->raise_selected(index);
    _host->play_sfx(TICK, TICK_PITCH);
    _host->vibrate(SELECT_VIBRATE_MS);
    _host->selected(index);
    _host->hovered(_host->tile(index).kind);
}

void HandRackGesture::request_discard(int index) {
    const TileInfo t = _host->tile(index);
    // The confirmation holds a tile id, not an index. For gold tile 57 the first request stores 57
    // and returns; the second finds it equal and discards.
    if (t.is_gold && t.id != _gold_confirm) {
        // the first attempt on a gold tile only warns, and selects it quietly
        _gold_confirm = t.id;
        // With the tile selected, one more tap passes the test in end_press and comes back here
        // confirmed.
        _selected = index;
        _host->toast(GOLD_WARNING.arg(QString::fromStdString(FuzhouEvaluator::kind_to_zh(t.kind.toStdString()))),
                     QStringLiteral("warn"));
        _host->vibrate(GOLD_WARN_VIBRATE_MS);
        return;
    }
    _host->prepare_discard(index);
    _gold_confirm = -1;
    _selected = -1;
    _host->selected(-1);
    _host->hovered(QString());
    _host->discard_requested(t.id, t.kind);
}

void HandRackGesture::cancel() {
    const bool dragged = _dragged >= 0;
    _finger = -1;
    _press = false;
    _pressed = -1;
    _dragged = -1;
    _crossed = false;
    _moved = false;
    if (dragged) _host->drag_status(false, false, false);
}

void HandRackGesture::reset_for_view() {
    // A drag under way still reports its end through this call; the fields below are dropped
    // silently.
    cancel();
    _selected = -1;
    _hovered = -1;
    _gold_confirm = -1;
}

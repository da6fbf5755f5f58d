/*
 * Turns a gallery card's key into one request on the Stage and brings the gallery back once that
 * preview is over. play_from_gallery closes the gallery, notes the modal count, and then either
 * arms a wait for a ceremony key or schedules a timed hold for a reveal. The wait ends in
 * on_ceremony_finished and the hold in restore_after_reveal. Both paths lead to
 * reopen_unless_replaced, which compares the noted count with the current one. trigger_preview
 * merely starts the request and reports whether the key was known.
 */
#include "gallery_previews.h"

#include <QStringList>

#include "cinematic_yakuman.h"
#include "fuzhou_evaluator.h"
#include "game_clock.h"

GalleryPreviews::GalleryPreviews(std::unique_ptr<Stage> stage, GameClock* clock, QObject* parent)
    : QObject(parent), _stage(std::move(stage)), _clock(clock) {}

GalleryPreviews::~GalleryPreviews() = default;

// _clock is a QPointer, so a clock that was null or has been destroyed since gives way to the
// shared instance at the next call.
GameClock* GalleryPreviews::clock() const { return _clock ? _clock.data() : GameClock::instance(); }

QString GalleryPreviews::demo_gold() const {
    const std::optional<PlayerView> v = _stage ? _stage->live_view() : std::nullopt;
    // An empty gold string counts as no gold, so the previews still get a tile kind to show.
    if (v && v->gold_kind && !v->gold_kind->empty()) return QString::fromStdString(*v->gold_kind);
    return DEMO_GOLD;
}

std::vector<FinalHand> GalleryPreviews::demo_final_hands(bool win) {
    std::vector<FinalHand> out;
    for (int s = 0; s < 4; ++s) {
        FinalHand f;
        f.seat = s;
        // Ids step by 20 per seat and a hand has 16 tiles, so ids never collide: seat 1 holds 20
        // to 35, seat 2 starts at 40. Kinds shift by three per seat; seat 3 takes indexes 9 to 24,
        // still below the modulo of 27.
        for (int i = 0; i < 16; ++i)
            f.hand.push_back(Tile{s * 20 + i, FuzhouEvaluator::ALL_SUITED_KINDS[std::size_t((i + 3 * s) % 27)]});
        f.gold_count = 1;
        f.is_tenpai = s == 0 || s == 2;
        f.is_winner = win && s == 0;
        // Id 15 is the last tile of seat 0, from 0 * 20 + 15.
        if (s == 0) f.winning_tile_id = 15;
        out.push_back(std::move(f));
    }
    return out;
}

QString GalleryPreviews::finished_key_of(const QString& key) {
    if (key == QLatin1String("chi") || key == QLatin1String("peng") || key == QLatin1String("kong"))
        return QStringLiteral("call_") + key;
    return key;
}

void GalleryPreviews::open_gallery() {
    if (_stage) _stage->show_gallery();
}

void GalleryPreviews::play_from_gallery(const QString& key) {
    if (!_stage) return;
    _stage->close_modal();
    // Read after the close and before the trigger, so a later difference means that a modal opened
    // during the preview.
    _shows_at_start = _stage->modal_shows();
    if (key == QLatin1String("reveal_win") || key == QLatin1String("reveal_draw")) {
        // A reveal reports no key to wait for. Dropping an older wait keeps a late ceremony end
        // from reopening the gallery during the hold.
        _return = false;
        _awaited.clear();
        trigger_preview(key);
        QPointer<GalleryPreviews> self = this;
        clock()->schedule(
            REVEAL_HOLD_SEC, [self] { if (self) self->restore_after_reveal(); }, GameClock::Channel::Scaled, this);
        return;
    }
    // Armed before the trigger, so a ceremony that ends inside trigger_preview still finds its key
    // waiting.
    _return = true;
    _awaited = finished_key_of(key);
    if (!trigger_preview(key)) {
        _return = false;
        _awaited.clear();
        reopen_later();
    }
}

void GalleryPreviews::restore_after_reveal() {
    if (const std::optional<PlayerView> v = _stage->live_view()) {
        const bool live_end = v->phase == Phase::ROUND_END && v->all_final_hands && v->all_final_hands->size() == 4;
        if (live_end) {
            _stage->final_reveal(*v->all_final_hands, v->viewer_seat,
                                 QString::fromStdString(v->gold_kind.value_or(std::string())), v->is_draw_round);
        } else {
            _stage->sync_live_view(*v);
            _stage->set_round_hud_suppressed(false);
        }
    }
    reopen_unless_replaced();
}

void GalleryPreviews::on_ceremony_finished(const QString& key) {
    // A key that does not match leaves the wait armed for the awaited one.
    if (!_return || key != _awaited) return;
    _return = false;
    _awaited.clear();
    if (_forced) {
        _forced = false;
        _stage->set_tenpai_force(false);
    }
    reopen_later();
}

void GalleryPreviews::reopen_later() {
    QPointer<GalleryPreviews> self = this;
    // The QPointer turns the callback into a no-op if this object is gone before it runs.
    clock()->schedule(0, [self] { if (self) self->reopen_unless_replaced(); }, GameClock::Channel::Real, this);
}

void GalleryPreviews::reopen_unless_replaced() {
    // If the count was 4 when the preview began and is 5 now, another modal has been shown and the
    // gallery stays closed.
    if (!_stage || _stage->modal_shows() != _shows_at_start) return;
    _stage->show_gallery();
}

bool GalleryPreviews::trigger_preview(const QString& key) {
    Stage* s = _stage.get();
    if (!s) return false;
    const QString gold = demo_gold();
    const int me = s->my_seat();
    const QString name = s->seat_name(me);
    const QString ch = s->seat_char_id(0);
    if (key == QLatin1String("kai_jin")) {
        s->kai_jin(gold);
    } else if (key == QLatin1String("qiangjin")) {
        s->qiangjin(gold, name, ch);
    } else if (key == QLatin1String("flower")) {
        s->flower_arc(QStringLiteral("1f"));
    } else if (key == QLatin1String("chi")) {
        s->seat_call(QStringLiteral("CHI"), 0, ch, true);
    } else if (key == QLatin1String("peng")) {
        s->seat_call(QStringLiteral("PENG"), 1, s->seat_char_id(1), false);
    } else if (key == QLatin1String("kong")) {
        s->seat_call(QStringLiteral("KONG"), 2, s->seat_char_id(2), false);
    } else if (key == QLatin1String("zimo")) {
        s->win_cutin(QStringLiteral("自 摸"), name, ch, 42, gold);
    } else if (key == QLatin1String("ronghe")) {
        s->win_cutin(QStringLiteral("荣 和"), name, ch, 28, gold);
    } else if (key == QLatin1String("tianhu")) {
        s->win_cutin(QStringLiteral("天 胡"), name, ch, 88, gold);
    } else if (key == QLatin1String("ron_lightning")) {
        s->ron_lightning(1, 0, name, ch);
    } else if (key == QLatin1String("tenpai_aura")) {
        // Remembered so that on_ceremony_finished lifts the force again.
        _forced = true;
        s->set_tenpai_force(true);
        s->tenpai_pulse();
    } else if (key == QLatin1String("dealer_streak")) {
        s->dealer_seal(true, 2);
    } else if (key == QLatin1String("dealer_swap")) {
        s->dealer_seal(false, 0);
    } else if (key == QLatin1String("round_draw")) {
        s->round_draw();
    } else if (key == QLatin1String("reveal_win") || key == QLatin1String("reveal_draw")) {
        const bool drawn = key == QLatin1String("reveal_draw");
        s->final_reveal(demo_final_hands(!drawn), me, gold, drawn);
    } else if (key.startsWith(QLatin1String("big_")) &&
               QStringList({"sanjindao", "jinlong", "jinque", "qingyise", "baxian"}).contains(key.mid(4))) {
        // "big_jinlong" becomes "jinlong". The list test has already passed, so an unknown theme
        // falls through to false and play_from_gallery reopens the gallery.
        const QString theme = key.mid(4);
        const CinematicPlan::DemoHand demo = CinematicYakuman::get_demo_hand_for_pattern(theme, gold);
        // The demo hand brings its own gold kind, which is passed on in place of the local gold so
        // that hand and gold match.
        s->big_hand(theme, name, demo.hand, demo.goldKind, ch);
    } else {
        return false;
    }
    return true;
}

#pragma once
// GalleryPreviews: the ceremony gallery of the table screen and the
// previews it plays on the live table. Opening builds the gallery (always
// on "all"); a card closes it and starts its ceremony through the same
// ceremony layer as real play, with demo data where the table has none:
// the gold of the current view (else "5m"), the player's own seat's name
// and character as the winner, fixed final hands for the two reveals and
// the big hands' demo hands. Previews never touch the engine, the view or
// the scores.
//
// Coming back: a ceremony preview reopens the gallery at the end of the
// frame in which a ceremony_finished carries the preview's own key
// ("call_" + key for the three calls, the key itself otherwise), so a live
// ceremony queued ahead of it does not bring the gallery back early; a key
// that starts nothing reopens it at once. A reveal preview waits 2.0 s,
// then puts the live table back: at a live round end with four final hands
// it reveals those hands again (the 3D table does not restart a reveal that
// is showing, so a plain redraw would leave the demo hands up), otherwise it
// redraws the live view and lifts the round HUD suppression. Either way the
// gallery reopens only when no other modal has opened meanwhile (a
// settlement that came up stays). The ready-hand preview's forced look is
// cleared, and the aura recomputed, before the gallery returns.
//
// The table is reached through Stage, so the mapping from key to request is
// checked against a recording fake.
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "game_types.h"

class GameClock;

class GalleryPreviews : public QObject {
    Q_OBJECT
public:
    static constexpr double REVEAL_HOLD_SEC = 2.0;
    static inline const QString DEMO_GOLD = QStringLiteral("5m");

    // What a preview asks of the table. Positions (anchors, avoid
    // rectangles, the compass and the portraits) are the stage's business.
    class Stage {
    public:
        virtual ~Stage() = default;
        // ---- lookups
        virtual std::optional<PlayerView> live_view() const = 0;
        virtual int my_seat() const = 0;
        virtual QString seat_name(int seat) const = 0;
        virtual QString seat_char_id(int rel) const = 0;
        // How many modals have been shown so far.
        virtual int modal_shows() const = 0;
        // ---- the gallery itself
        virtual void show_gallery() = 0;
        virtual void close_modal() = 0;
        // ---- the requests
        virtual void kai_jin(const QString& gold) = 0;
        virtual void qiangjin(const QString& gold, const QString& name, const QString& char_id) = 0;
        virtual void flower_arc(const QString& kind) = 0;
        virtual void seat_call(const QString& call_type, int rel, const QString& char_id, bool is_self) = 0;
        virtual void win_cutin(const QString& title, const QString& name, const QString& char_id, int gain,
                               const QString& gold) = 0;
        virtual void ron_lightning(int from_rel, int to_rel, const QString& name, const QString& char_id) = 0;
        // The ready-hand force, and the aura recomputed for the live view.
        virtual void set_tenpai_force(bool on) = 0;
        virtual void tenpai_pulse() = 0;
        virtual void dealer_seal(bool is_streak, int streak) = 0;
        // With slow petals for its length.
        virtual void round_draw() = 0;
        virtual void final_reveal(const std::vector<FinalHand>& hands, int viewer_seat, const QString& gold,
                                  bool drawn) = 0;
        virtual void big_hand(const QString& theme, const QString& name, const TileList& hand, const QString& gold,
                              const QString& char_id) = 0;
        // ---- the live table back
        virtual void sync_live_view(const PlayerView& view) = 0;
        virtual void set_round_hud_suppressed(bool on) = 0;
    };

    GalleryPreviews(std::unique_ptr<Stage> stage, GameClock* clock, QObject* parent = nullptr);
    ~GalleryPreviews() override;

    // The table's gallery opener.
    void open_gallery();
    // The gallery's play callback.
    void play_from_gallery(const QString& key);
    // Starts one preview; false when the key starts nothing.
    bool trigger_preview(const QString& key);
    // The ceremony layer's report.
    void on_ceremony_finished(const QString& key);

    bool return_to_gallery() const { return _return; }
    // The ceremony_finished key the waiting preview reopens on.
    QString awaited_key() const { return _awaited; }
    bool tenpai_forced() const { return _forced; }
    Stage* stage() const { return _stage.get(); }

    // The demo data.
    static std::vector<FinalHand> demo_final_hands(bool win);
    QString demo_gold() const;
    // The key a preview's ceremony reports when it ends.
    static QString finished_key_of(const QString& key);

private:
    void reopen_later();
    void reopen_unless_replaced();
    void restore_after_reveal();
    GameClock* clock() const;

    std::unique_ptr<Stage> _stage;
    QPointer<GameClock> _clock;
    bool _return = false;
    bool _forced = false;
    QString _awaited;
    int _shows_at_start = 0;
};

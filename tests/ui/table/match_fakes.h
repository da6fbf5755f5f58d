/*
 * Implements the controller's table, presentation and room interfaces as structs with public
 * fields. A test sets fields to choose what the getters answer, lets the controller call in
 * through the overrides, then reads the recorded vectors, strings and counters. The three share no
 * state with each other. Control can also flow back: the table hands back each assembly's on_done
 * in the way `ends` selects, and the presentation's hooks run in the middle of a controller call.
 * Overrides with an empty body leave no trace, so a test can't count them.
 */
#pragma once
// Recording stand-ins for what the match controller calls out to: the 3D
// table (its meld assembly ends at once, when the test says, or after its
// length on the clock), the display and ceremonies, and the room.
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include "game_clock.h"
#include "match_controller.h"

struct FakeTable : MatchController::Table {
    // AtOnce runs on_done inside play_meld_assembly, so the caller is re-entered before its own
    // call returns. WhenTold holds it until finish_one, and AfterLength needs the clock to be
    // advanced.
    enum class Ends { WhenTold, AtOnce, AfterLength };
    static constexpr double ASSEMBLY_SEC = 0.38;

    // Borrowed. Just the AfterLength case dereferences it, so a test that picks that ending must
    // set it first.
    GameClock* clock = nullptr;
    Ends ends = Ends::WhenTold;
    // Melds animate only while both flags hold. Clearing `tree` also makes in_tree answer false;
    // clearing `animator` leaves in_tree true.
    bool animator = true;
    bool tree = true;
    std::vector<PlayerView> synced;
    std::vector<MatchController::MeldAssembly> assemblies;
    std::vector<std::function<void()>> pending;  // on_done of assemblies still flying
    MatchController::WorldPoint river{0.5, 0.0, -1.0};
    int flyins = 0;

    bool can_animate_melds() const override { return animator && tree; }
    void sync_view(const PlayerView& view) override { synced.push_back(view); }
    MatchController::WorldPoint last_discard_world_pos() const override { return river; }
    void play_meld_assembly(const MatchController::MeldAssembly& a, std::function<void()> on_done) override {
        // Recorded before the ending is chosen, so with AtOnce the assembly is already listed when
        // on_done runs.
        assemblies.push_back(a);
        switch (ends) {
        case Ends::AtOnce: on_done(); break;
        case Ends::WhenTold: pending.push_back(std::move(on_done)); break;
        case Ends::AfterLength: clock->schedule(ASSEMBLY_SEC, std::move(on_done)); break;
        }
    }
    bool in_tree() const override { return tree; }
    void play_table_entry_flyin() override { ++flyins; }
    void play_opening_deal_wave() override {}

    // Ends the oldest assembly still flying.
    void finish_one() {
        // Taken out of the list before it runs, because the callback may start another assembly
        // and push to `pending`. There must be an assembly in flight: front() on an empty vector
        // is undefined.
        auto done = pending.front();
        pending.erase(pending.begin());
        done();
    }
};

struct FakePresentation : MatchController::Presentation {
    struct Presented {
        PlayerView view;
        std::vector<std::string> types;
        bool calls_here = false;
    };
    std::vector<Presented> presented;
    QStringList calls;  // "clear_prompt", "call PENG 1", "open_settlement", ...
    // Number of present_events calls running now. `deepest` stays at 1 when they follow one
    // another and reaches 2 when on_present leads back into present_events.
    int depth = 0;
    int deepest = 0;
    bool settlement = false;
    bool peek_bar = false;
    bool coach = false;
    // Runs inside present_events (a quick-rail reply, a ceremony request).
    std::function<void(const PlayerView&, const EventList&)> on_present;
    std::function<void(const PlayerView&)> on_settlement;

    void reset_for_session(bool coach_allowed) override {
        coach = coach_allowed;
        calls << QStringLiteral("reset_session");
    }
    void reset_for_round() override { calls << QStringLiteral("reset_round"); }
    void clear_prompt() override { calls << QStringLiteral("clear_prompt"); }
    void hide_chow_tray_and_strip() override {}
    void play_seat_call(const std::string& type, int rel) override {
        calls << QStringLiteral("call %1 %2").arg(QString::fromStdString(type)).arg(rel);
    }
    void refresh(const PlayerView&, const QString&) override {}
    void present_events(const PlayerView& view, const EventList& events, bool calls_here) override {
        deepest = std::max(deepest, ++depth);
        Presented p{view, {}, calls_here};
        for (const GameEvent& e : events) p.types.push_back(e.type);
        // Stored ahead of the hook, so a nested presentation is listed after the one that caused
        // it.
        presented.push_back(std::move(p));
        if (on_present) on_present(view, events);
        --depth;
    }
    void open_settlement(const PlayerView& view) override {
        // Set before the hook runs, so a hook that leads to settlement_open already gets true.
        settlement = true;
        calls << QStringLiteral("open_settlement");
        if (on_settlement) on_settlement(view);
    }
    void close_settlement() override { settlement = false; }
    bool settlement_open() const override { return settlement; }
    void set_peek_bar_visible(bool visible) override { peek_bar = visible; }
    void redraw_timer() override {}
    void show_gallery() override { calls << QStringLiteral("open_gallery"); }

    // Matches the whole string: "call PENG 1" does not count "call PENG 2".
    int count(const QString& call) const { return int(calls.count(call)); }
};

struct FakeRoom : MatchController::Room {
    QString mode = QStringLiteral("solo");
    QString format = QStringLiteral("FREE_STREAK");
    QString tier = QStringLiteral("bronze");
    QString preset = QStringLiteral("standard");
    QString code = QStringLiteral("ABC123");
    std::optional<PlayerView> stored;
    int seat = 0;
    // The answer send_game_action gives. The action goes into `sent` either way, so `sent` counts
    // attempts and not successes.
    bool send_ok = true;
    bool next_ok = true;  // whether "next_round" leaves
    std::vector<GameAction> sent;
    int syncs = 0;
    int next_rounds = 0;
    int lobby = 0;
    QJsonObject timer;
    // Stands still until a test assigns it; advancing a GameClock does not move it.
    qint64 now = 1'700'000'000'000;

    QString play_mode() const override { return mode; }
    QString solo_format() const override { return format; }
    QString solo_room_tier() const override { return tier; }
    QString solo_timer_preset() const override { return preset; }
    QString active_room_code() const override { return code; }
    std::optional<PlayerView> stored_view() const override { return stored; }
    int my_seat() const override { return seat; }
    bool send_game_action(const GameAction& a) override {
        sent.push_back(a);
        return send_ok;
    }
    bool request_sync_state() override {
        ++syncs;
        return true;
    }
    bool next_round() override {
        ++next_rounds;
        return next_ok;
    }
    void set_solo_turn_timer(const QJsonObject& t) override { timer = t; }
    void go_to_lobby() override { ++lobby; }
    qint64 local_now_ms() const override { return now; }
};

/*
 * Plays a set number of mahjong rounds through the real screens, saving pictures and one JSON line
 * per finished round. Each clock tick advances a stage machine: the solo mode goes from the lobby
 * straight to a match, the other mode first waits for the server connection and creates a friend
 * room. At the table, views are logged by round and each settlement is answered with the next
 * round. The run ends once, through the finished signal, with 0 for success or 1 and a reason.
 */
#include "autoplay_driver.h"

#include "settlement_panel.h"

#include <cstdio>

#include <QDir>
#include <QImage>
#include <QTimer>

#include "app_config.h"
#include "game_clock.h"
#include "game_launcher.h"
#include "game_state.h"
#include "lobby_screen.h"
#include "mahjong_table.h"
#include "network_manager.h"
#include "record_json.h"
#include "scene_router.h"
#include "scene_window.h"

namespace {
const QString kTable = QStringLiteral("mahjong_table");
const QString kLobby = QStringLiteral("lobby");
// Covers the whole way from start() to the table, since the stage clock is not restarted between
// stages.
constexpr qint64 kStageLimitMs = 30000;
}  // namespace

AutoplayDriver::AutoplayDriver(SceneWindow* window, GameLauncher* game, QString mode, int rounds, QString out_dir,
                               QObject* parent)
    : QObject(parent), _window(window), _game(game), _mode(std::move(mode)), _rounds(rounds), _out(std::move(out_dir)) {}

void AutoplayDriver::start() {
    if (!QDir().mkpath(_out)) {
        // Reported from the event loop, so a listener connected just after start() returns still
        // hears the failure.
        QTimer::singleShot(0, this, [this] { fail(QStringLiteral("cannot make the folder %1").arg(_out)); });
        return;
    }
    _log.setFileName(QDir(_out).filePath(QStringLiteral("rounds.jsonl")));
    if (!_log.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QTimer::singleShot(0, this, [this] { fail(QStringLiteral("cannot write %1").arg(_log.fileName())); });
        return;
    }
    _window->set_continuous(true);
    _stage_clock.start();
    connect(_window->clock(), &GameClock::ticked, this, [this] { on_frame(); });
    if (NetworkManager* net = _game->network())
        connect(net, &NetworkManager::ws_error, this, [this](const QString& code, const QString& message) {
            fail(QStringLiteral("server error %1: %2").arg(code, message));
        });
}

void AutoplayDriver::fail(const QString& reason) {
    // The first outcome wins. Done is set before the signal goes out, so a slot that leads back
    // here cannot end the run twice.
    if (_stage == Stage::Done) return;
    _stage = Stage::Done;
    emit finished(1, reason);
}

void AutoplayDriver::succeed() {
    if (_stage == Stage::Done) return;
    _stage = Stage::Done;
    _log.close();
    emit finished(0, QStringLiteral("%1 rounds played").arg(_done_rounds));
}

// Queues a picture of the window. The follow-up runs only after the file is saved, so a step that
// changes the screen belongs in it and not after the call. Pictures still queued when the run ends
// are dropped.
void AutoplayDriver::snap(const QString& name, std::function<void()> after) {
    const QString path = QDir(_out).filePath(name + QStringLiteral(".png"));
    // Grabbed after this frame, outside the clock's tick.
    QTimer::singleShot(0, this, [this, path, after = std::move(after)] {
        if (_stage == Stage::Done) return;
        const QImage img = _window->grab();
        if (img.isNull() || !img.save(path)) return fail(QStringLiteral("cannot save %1").arg(path));
        if (after) after();
    });
}

void AutoplayDriver::open_table() {
    SceneRouter* r = _game->router();
    _table = qobject_cast<MahjongTable*>(r->current_scene());
    if (!_table) return fail(QStringLiteral("the table screen did not open"));
    _stage = Stage::Table;
    _progress.start();
    MatchController* c = _table->controller();
    if (_mode == QLatin1String("solo")) {
        // An action by the player that yields no events and leaves the view equal to the one
        // traced before it counts as refused. The stored view is therefore renewed on every traced
        // action, whoever made it.
        c->set_solo_trace([this](const GameAction& action, const EventList& events, const PlayerView& view, bool by_player) {
            if (by_player && events.empty() && _last_engine_view && view == *_last_engine_view)
                fail(QStringLiteral("the engine refused %1 for seat %2")
                         .arg(QString::fromStdString(action.type))
                         .arg(action.seat));
            _last_engine_view = view;
        });
        c->set_keep_solo_auto_play(true);
        c->set_solo_auto_play(true);
    } else {
        if (NetworkManager* net = _game->network()) net->set_trustee(true);
        // Views can follow one another within a frame: every one is looked at.
        if (GameState* gs = _game->state())
            connect(gs, &GameState::game_state_updated, this,
                    [this](const std::optional<PlayerView>& view, const EventList&, const QJsonObject&) {
                        if (view) observe(*view);
                    });
    }
}

// Gets the same view many times, from each frame and, online, from the state signal too. The round
// numbers kept in _mid_round and _logged_round let each round through once. File names use the
// run's own count instead: after two logged rounds the next files start with round_3.
void AutoplayDriver::observe(const PlayerView& v) {
    if (_stage != Stage::Table || _finishing) return;
    int discards = 0;
    for (const SeatView& s : v.seats) discards += int(s.discards.size());
    const int n = _done_rounds + 1;
    if (v.phase != Phase::ROUND_END) {
        // Discards are summed over all seats, so one from each of four seats is enough for the
        // middle picture.
        if (v.round_number > _mid_round && discards >= 4) {
            _mid_round = v.round_number;
            snap(QStringLiteral("round_%1_mid").arg(n));
        }
        return;
    }
    if (v.round_number <= _logged_round) return;
    _logged_round = v.round_number;
    if (_mid_round < v.round_number) {
        // A round won before the rivers filled: its middle is its end.
        _mid_round = v.round_number;
        snap(QStringLiteral("round_%1_mid").arg(n));
    }
    const std::string line = "{\"round\":" + std::to_string(n) + ",\"end\":" + record_json::to_json(v) + "}\n";
    _log.write(line.data(), qint64(line.size()));
    _log.flush();
    // Counted before the settlement is handled, whose picture takes its name from this number.
    // With two rounds asked for, the second one sets _finishing, and later views are then ignored
    // here.
    _done_rounds = n;
    // The last round ends with the picture of its settlement.
    if (_done_rounds >= _rounds) _finishing = true;
    snap(QStringLiteral("round_%1").arg(n));
}

void AutoplayDriver::on_frame() {
    if (_stage == Stage::Done) return;
    SceneRouter* r = _game->router();
    GameState* gs = _game->state();
    // Once at the table this limit no longer applies; the progress clock takes over.
    if (_stage != Stage::Table && _stage_clock.elapsed() > kStageLimitMs)
        return fail(QStringLiteral("the match did not start (%1)").arg(int(_stage)));
    switch (_stage) {
    case Stage::Boot:
        if (!_game->main_scene_shown() || !r || r->is_switching() || r->current_route != kLobby) return;
        if (AppConfig* cfg = _game->config()) cfg->ceremony_speed = QStringLiteral("fast");
        _stage = _mode == QLatin1String("solo") ? Stage::Lobby : Stage::Session;
        return;
    case Stage::Lobby: {
        auto* lobby = qobject_cast<LobbyScreen*>(r->current_scene());
        if (!lobby || !lobby->start_button()) return fail(QStringLiteral("the lobby has no solo start"));
        // Emitting the button's own signal runs the slots a real click would, without needing a
        // pointer position.
        emit lobby->start_button()->clicked();
        _stage = Stage::Starting;
        return;
    }
    case Stage::Session: {
        if (!gs || gs->ws_state != QLatin1String("connected")) return;
        auto* lobby = qobject_cast<LobbyScreen*>(r->current_scene());
        if (!lobby || !lobby->room_card_button()) return fail(QStringLiteral("the lobby has no friend-room card"));
        emit lobby->room_card_button()->clicked();
        _stage = Stage::RoomPanel;
        return;
    }
    case Stage::RoomPanel: {
        // The friend-room panel builds its form once it is shown.
        auto* lobby = qobject_cast<LobbyScreen*>(r->current_scene());
        if (!lobby) return fail(QStringLiteral("the lobby went away"));
        StyledButton* create = lobby->create_room_button();
        if (!create) return;
        emit create->clicked();
        _stage = Stage::RoomCreated;
        return;
    }
    case Stage::RoomCreated: {
        if (gs->active_room_code.isEmpty()) return;
        auto* lobby = qobject_cast<LobbyScreen*>(r->current_scene());
        if (!lobby) return fail(QStringLiteral("the lobby went away"));
        // The waiting room's start button appears with the room.
        StyledButton* start = lobby->start_match_button();
        if (!start) return;
        emit start->clicked();
        _stage = Stage::Starting;
        return;
    }
    case Stage::Starting:
        // The route and the end of the switch are both awaited, because open_table() takes the
        // current scene to be the table.
        if (r->is_switching() || r->current_route != kTable) return;
        open_table();
        return;
    case Stage::Table: break;
    case Stage::Done: return;
    }

    if (!_table) {
        // After the last round an online match may end and leave the table
        // before its settlement has been pictured.
        if (_finishing) return succeed();
        return fail(QStringLiteral("the table screen went away after %1 of %2 rounds").arg(_done_rounds).arg(_rounds));
    }
    const std::optional<PlayerView>& v = _table->view();
    if (!v) {
        if (_progress.elapsed() > STALL_MS) fail(QStringLiteral("no view came for 60 s"));
        return;
    }
    observe(*v);
    if (_stage == Stage::Done) return;
    // An open settlement counts as progress even though the view stands still, so its entrance and
    // the wait below cannot trip the stall check.
    if (!_last_view || *_last_view != *v || _table->settlement()) {
        _last_view = *v;
        _progress.restart();
    } else if (_progress.elapsed() > STALL_MS) {
        return fail(QStringLiteral("round %1 made no progress for 60 s at %2")
                        .arg(_done_rounds + 1)
                        .arg(QString::fromStdString(v->phase)));
    }
    // Every settlement is pictured once its entrance has played, then
    // answered with the next round (the last one ends the run).
    if (_table->settlement() && !_answered_settlement) {
        auto* page = qobject_cast<SettlementPanel*>(_table->settlement());
        // A settlement of another type has no settled state to ask for and goes on to the timed
        // wait.
        if (page && !page->settled()) return;
        // The seat cards count on 0.13 s past the settled moment: the picture
        // waits for their last figures.
        const double now = _window->clock()->scaled_time();
        // A negative value means the wait has not begun. If the panel is first seen settled at
        // 12.0, the picture is taken on the first frame at or after 12.2.
        if (_settled_at < 0) _settled_at = now;
        if (now < _settled_at + 0.2) return;
        // Set before the picture is queued, or the next frame could queue a second one and press
        // the button twice.
        _answered_settlement = true;
        // On trustee the server deals on by itself after a short pause; when
        // the last round's ceremony outlasted it, the table skipped that
        // settlement and this one is of a round the run does not count: it
        // is not pictured under the last round's name.
        if (_finishing && v->round_number > _logged_round) {
            std::fprintf(stderr, "[Autoplay] the server dealt round %d before round %d's settlement showed\n",
                         v->round_number, _logged_round);
            return succeed();
        }
        // The settlement may be destroyed before the queued picture is taken. The guarded pointer
        // is then null and no button is pressed.
        QPointer<QQuickItem> shown = _table->settlement();
        snap(QStringLiteral("round_%1_settlement").arg(_done_rounds), [this, shown] {
            if (_finishing) return succeed();
            if (!shown) return;
            auto* next = shown->findChild<StyledButton*>(QStringLiteral("SettlementNextBtn"));
            if (!next) return fail(QStringLiteral("the settlement has no next-round button"));
            emit next->clicked();
        });
    } else if (!_table->settlement()) {
        // The settlement has closed, so both marks are cleared for the one that ends the next
        // round.
        _answered_settlement = false;
        _settled_at = -1;
    }
}

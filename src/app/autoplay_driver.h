#pragma once
// AutoplayDriver: a whole match from the command line, through the real
// shell, lobby route and table screen (--autoplay solo|online --rounds N
// --out DIR). Solo: it presses the lobby's solo button and lets the computer
// player play seat 0 through the table's submit path. Online: once the
// session is open it opens the lobby's friend-room panel, creates a Fuzhou
// room there and starts it from the waiting room (computer seats fill the
// rest) and turns trustee on. Ceremonies run
// at "fast"; every settlement is answered with "再来一局".
//
// Writes DIR/rounds.jsonl, one line per round ({"round":n,"end":<the
// player's view at the round's end>}), a picture at each round's end
// (DIR/round_<n>.png), one from the middle of each round
// (DIR/round_<n>_mid.png) and one of each settlement once its entrance has
// played (DIR/round_<n>_settlement.png; the run ends after the last one). Online every view the room sends is looked at,
// also those that follow one another within a frame. finished(0) after N rounds; finished(1) with the
// reason on an error frame from the server, a refused action, or a round
// that makes no progress for 60 s.
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

#include "game_types.h"

class GameLauncher;
class MahjongTable;
class SceneWindow;

class AutoplayDriver : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 STALL_MS = 60000;

    AutoplayDriver(SceneWindow* window, GameLauncher* game, QString mode, int rounds, QString out_dir,
                   QObject* parent = nullptr);

    void start();

signals:
    void finished(int exit_code, const QString& reason);

private:
    void on_frame();
    // Logs each round's end and takes the pictures.
    void observe(const PlayerView& view);
    void fail(const QString& reason);
    void succeed();
    void open_table();
    void snap(const QString& name, std::function<void()> after = {});

    SceneWindow* _window;
    GameLauncher* _game;
    QString _mode;
    int _rounds;
    QString _out;
    QFile _log;
    enum class Stage { Boot, Lobby, Session, RoomPanel, RoomCreated, Starting, Table, Done } _stage = Stage::Boot;
    QPointer<MahjongTable> _table;
    int _done_rounds = 0;
    int _mid_round = 0;     // round number of the last mid-round picture
    int _logged_round = 0;  // round number of the last round end logged
    bool _finishing = false;
    bool _answered_settlement = false;
    std::optional<PlayerView> _last_view;
    std::optional<PlayerView> _last_engine_view;
    double _settled_at = -1;  // the clock's scaled time when the shown settlement settled
    QElapsedTimer _progress;
    QElapsedTimer _stage_clock;
};

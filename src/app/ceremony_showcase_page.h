#pragma once
// The showcase's ceremony page: the ceremony layer bound to a 3D table (a
// hand in its rack), playing every kind of job at every ceremony speed, one
// after another, in a loop: call cards, key moments (the ready hand and the
// dealer's seal among them) and wins as the game stages them, the big hand
// as its name in the centre banner. A status line tells tier, speed and the
// job's clock; taps go to the layer's skip as at the table. A test scene:
// nothing of the game runs.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

#include "ceremony_job.h"
#include "game_clock.h"

class AppConfig;
class QQuickItem;
class QTemporaryDir;
class SceneWindow;
class Table3DScene;
class VfxCeremonyLayer;

class CeremonyShowcasePage : public QObject {
    Q_OBJECT
public:
    struct Options {
        GameClock* clock = nullptr;     // the ceremonies' clock; null: the window's
        AppConfig* settings = nullptr;  // null: the run's, else one of the page's own
    };
    struct Entry {
        QString speed;  // "standard", "fast", "key_only"
        QString title;  // shown in the banner
        CeremonyJob job;
        // A big hand played in its reduced form (its theme counts as seen).
        bool reduced = false;
    };
    // Seconds between one job's end and the next one's start.
    static constexpr double GAP_SEC = 0.4;

    CeremonyShowcasePage(SceneWindow* window, Options options, QObject* parent = nullptr);
    ~CeremonyShowcasePage() override;

    // Every job kind at each speed, then the five big hands in full and
    // reduced at standard speed, in playing order.
    static QList<Entry> program();

    VfxCeremonyLayer* layer() const { return _layer; }
    QQuickItem* status_label() const { return _status; }
    // The program entry that plays or plays next.
    int current() const { return _index; }
    int finished_count() const { return _finished; }

signals:
    void entry_started(int index);

private:
    void start_entry();
    void on_finished();
    void update_status();

    SceneWindow* _window;
    QPointer<GameClock> _clock;
    AppConfig* _settings = nullptr;
    std::unique_ptr<QTemporaryDir> _own_dir;
    std::unique_ptr<AppConfig> _own_settings;
    QList<Entry> _program;
    std::unique_ptr<Table3DScene> _table;
    VfxCeremonyLayer* _layer = nullptr;
    QQuickItem* _status = nullptr;
    int _index = 0;
    int _finished = 0;
};

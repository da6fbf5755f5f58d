#pragma once
// CallPrompt: the row of seals at the lower right of the table whenever the
// player may do more than discard (win, rob the gold, kong, pung, chow,
// pass). It shows one seal per CallSpec of the view (CallSpecs), reports the
// action of the seal pressed, or of the first seal whose hotkey is typed
// (H, K, P, C, Space), and while a seal or tray card is hovered or held asks
// the table to preview the tiles the call would use. Several chow options
// open a tray with one card per option; C opens it too. A thin bar under
// the seals shows the player's turn countdown.
//
// Children, bottom-up and aligned to the lower right, 8 px apart: the
// countdown track, the seal row, the chow tray. The prompt itself never
// takes the pointer; its seals and tray cards never take keyboard focus.
//
// A view that offers exactly what is shown (same specs, chow options and
// discard) leaves the seals as they are: in a reaction window every
// computer answer commits a view with the same offer. Any other offer
// rebuilds every seal with its pop-in.
//
// The seals stay active after a choice; the next update or clear replaces
// or removes them. Services as a record, null = the run's instance.
#include <QColor>
#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QString>

#include <vector>

#include "call_specs.h"
#include "game_types.h"
#include "styled_button.h"

class AppConfig;
class AudioManager;
class GameClock;
class Tween;

class CallPrompt : public QQuickItem {
    Q_OBJECT
public:
    static constexpr double SEAL_GAP = 10;
    static constexpr double STACK_GAP = 8;
    static constexpr double TRACK_MIN_W = 200;
    static constexpr double TRACK_H = 6;
    static constexpr double FADE_SEC = 0.12;
    static constexpr double POP_SEC = 0.16;
    static constexpr double POP_STAGGER_SEC = 0.03;
    static constexpr QSizeF TRAY_CARD{126, 62};
    static constexpr QSizeF TRAY_TILE{34, 46};

    struct Services {
        GameClock* clock = nullptr;
        AppConfig* config = nullptr;
        AudioManager* audio = nullptr;
    };

    explicit CallPrompt(QQuickItem* parent = nullptr);
    CallPrompt(QQuickItem* parent, Services services);
    ~CallPrompt() override;

    // ---- the table's operations
    void update_from_view(const PlayerView& view, bool suppressed = false);
    void update_countdown(double progress, bool urgent = false);
    void clear_prompt();
    void open_chi_tray();
    void hide_chi_tray();
    // A key press nothing else took: true when a seal took it (releases and
    // auto-repeats are the caller's to drop).
    bool handle_key(int qt_key);

    // ---- what shows (for the screen and its tests)
    const std::vector<CallSpec>& specs() const { return _specs; }
    const std::vector<QPointer<StyledButton>>& seals() const { return _seals; }
    const std::vector<QPointer<StyledButton>>& tray_buttons() const { return _tray; }
    bool tray_open() const { return _tray_open; }
    bool fading() const { return bool(_fade); }
    bool desktop() const { return _desktop; }
    // Phones show no hotkey pills; set once from the system, tests may change it.
    void set_desktop(bool on) { _desktop = on; }
    QQuickItem* countdown_fill() const { return _fill; }
    QQuickItem* tray_panel() const { return _tray_panel; }
    // Rebuilds of the seals so far.
    int builds() const { return _builds; }

    // Hover and press of a seal or card, as the pointer makes them.
    void preview_spec(int index);
    void end_preview(int index);
    void preview_tray(int index);

signals:
    void action_chosen(const GameAction& action);
    // Tiles of the player's hand to raise and tint, and a kind to mark on the
    // table; an empty list, an empty kind and white clear the preview.
    void preview_changed(const QList<int>& tile_ids, const QString& river_kind, const QColor& accent);

private:
    friend class SealButton;
    void choose(const CallSpec& spec);
    void emit_clearing_preview();
    void rebuild();
    void remove_seals();
    void layout();
    void stop_fade();
    void scale_to(QQuickItem* item, double scale, double sec, bool back_ease);
    void vibrate(int ms);
    void play_sfx(const QString& cue);
    GameClock* clock() const;
    AppConfig* config() const;
    AudioManager* audio() const;

    Services _svc;
    std::vector<CallSpec> _specs;
    std::vector<ChiOption> _chi_options;
    QString _river_kind;
    QString _gold_kind;
    bool _desktop = true;
    int _builds = 0;
    std::vector<QPointer<StyledButton>> _seals;
    std::vector<QPointer<StyledButton>> _tray;
    QPointer<QQuickItem> _track;
    QPointer<QQuickItem> _fill;
    QPointer<QQuickItem> _fill_sheen;
    QPointer<QQuickItem> _row;
    QPointer<QQuickItem> _tray_panel;
    QPointer<QQuickItem> _tray_row;
    QPointer<Tween> _fade;
    QPointer<Tween> _tray_fade;
    bool _tray_open = false;
    bool _countdown_given = false;
    double _progress = 1.0;
    bool _urgent = false;
};

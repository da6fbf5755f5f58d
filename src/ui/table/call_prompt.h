#pragma once
// CallPrompt: the row of seals at the lower right of the table whenever the
// player may do more than discard (win, rob the gold, kong, pung, chow,
// pass). It turns the view's available actions into one CallSpec per call,
// shows a seal per spec and reports the action of the seal pressed, or of
// the first seal whose hotkey is typed (H, K, P, C, Space). Several chow
// options open a tray with one button per option; C opens it too.
//
// The seals stay active after a choice; the next update or clear replaces
// or removes them. The prompt itself never takes the pointer.
#include <QColor>
#include <QPointer>
#include <QQuickItem>
#include <QString>

#include <vector>

#include "game_types.h"

class StyledButton;

// One seal of the prompt.
struct CallSpec {
    QString glyph;   // "天胡", "三金", "自摸", "胡", "抢金", "杠", "暗杠", "补杠", "碰", "吃", "过"
    QString kind;    // "WIN", "GOLD", "KONG", "PENG", "CHI", "PASS"
    QString hotkey;  // "H", "K", "P", "C", "Space"
    QColor fill;
    GameAction action;  // empty for the chow seal that opens the tray
    QString sub_label;  // "%d选" on the tray-opening chow seal
    bool opens_chi_tray = false;

    bool operator==(const CallSpec&) const = default;
};

class CallPrompt : public QQuickItem {
    Q_OBJECT
public:
    static constexpr double SEAL_SIZE = 82;
    static constexpr double HERO_SEAL_SIZE = 88;
    static constexpr double SEAL_GAP = 10;

    explicit CallPrompt(QQuickItem* parent = nullptr);

    // The seals a view offers, in seal order (a pure function).
    static std::vector<CallSpec> build_specs(const PlayerView& view);
    // Seal variant of a spec kind.
    static QString variant_of(const QString& kind);

    void update_from_view(const PlayerView& view, bool suppressed = false);
    void clear_prompt();
    void open_chi_tray();
    void hide_chi_tray();
    // A key press the table did not use: true when a seal took it.
    bool handle_key(int qt_key);

    const std::vector<CallSpec>& specs() const { return _specs; }
    const std::vector<QPointer<StyledButton>>& seals() const { return _seals; }
    const std::vector<QPointer<StyledButton>>& tray_buttons() const { return _tray; }
    bool tray_open() const { return _tray_open; }

signals:
    void action_chosen(const GameAction& action);

private:
    void choose(const CallSpec& spec);
    void rebuild();
    void layout();

    std::vector<CallSpec> _specs;
    std::vector<ChiOption> _chi_options;
    std::vector<QPointer<StyledButton>> _seals;
    std::vector<QPointer<StyledButton>> _tray;
    QPointer<QQuickItem> _row;
    QPointer<QQuickItem> _tray_row;
    bool _tray_open = false;
};

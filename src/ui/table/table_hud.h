#pragma once
// TableHud: the table screen's heads-up display over the 3D table. Its root
// fills the screen and takes no pointer event itself (the rack below gets
// every press nothing of the display takes). Two dark shades sit in the
// upper corners behind everything; every other item lives in one safe-area
// container (the device's insets plus 10, 6, 10, 6), re-applied on every size
// change before the open modal is sized again; the modal layer lies outside
// it, above all.
//
// Items, built in this order, which is the drawing order: the round bar
// (home and the round label), the tool row (rules, mute, settings), the peek
// bar, the four portraits (UiNameplate by relative seat), the quick rail of
// bookmarks (理 sort, 和 automatic win, 鸣 no calls, 谋 coach), the sticker tag
// (言), the middle layer (the screen's own items: call prompt, timer, coach,
// ready-hand strip), the drag hint, the sticker drawer.
//
// The display keeps its flags (automatic win, no calls, coach enabled,
// round HUD suppressed, the drawer) and answers the identity and position
// lookups of the event presentation. Text from other players (names, sticker
// text) is always plain text.
//
// The openers: the rules sheet, the table settings, the dissolve vote (each
// active vote state rebuilds it in place of any modal) and its end (closes
// the open modal, shows the server's reason as a toast, then reports
// dissolve_ended so the screen can bring the settlement back).
//
// Services as a record, null = the run's instance.
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>

#include <array>
#include <functional>
#include <memory>

#include "game_types.h"
#include "table_modal_layer.h"
#include "tween.h"
#include "ui_button.h"
#include "ui_icon_button.h"
#include "ui_nameplate.h"
#include "ui_toggle.h"

class AppConfig;
class AudioManager;
class GameClock;
class GameState;
class NetworkManager;
class SceneRouter;
struct StickerRecord;
struct UiTheme;

class TableHud : public QQuickItem {
    Q_OBJECT
public:
    static constexpr double BUBBLE_HOLD_SEC = 2.4;
    static constexpr double BUBBLE_FADE_SEC = 0.35;
    static constexpr double SORT_LIGHT_SEC = 0.28;

    struct Services {
        GameState* state = nullptr;
        NetworkManager* network = nullptr;
        AppConfig* config = nullptr;
        GameClock* clock = nullptr;
        AudioManager* audio = nullptr;
        SceneRouter* router = nullptr;
    };

    TableHud(QQuickItem* parent, Services services);
    ~TableHud() override;

    // ---- what the screen tells it
    void set_mode(const QString& mode);  // "solo" or "online"
    bool online() const { return _online; }
    // The player's absolute seat (the screen's own); 0 when not given.
    void set_my_seat_source(std::function<int()> source) { _my_seat = std::move(source); }
    // The 3D table's compass rectangle on screen; empty when unknown.
    void set_compass_rect_source(std::function<QRectF()> source) { _compass_rect = std::move(source); }
    // The coach's tab and panel, for the avoid rectangles while visible.
    void set_coach_items(QQuickItem* tab, QQuickItem* panel);
    // The ready-hand strip, which the drag hint keeps above.
    void set_ready_strip(QQuickItem* strip);
    // The rack's input block (set_input_blocked of the rack).
    void set_input_block_sink(std::function<void(bool)> sink);
    // The 理 bookmark: re-sorts the rack; false when there is nothing to sort
    // (no 3D table or no view), and the bookmark then does nothing.
    void set_sort_handler(std::function<bool()> handler) { _sort_handler = std::move(handler); }
    // The table's ceremony gallery opener.
    void set_gallery_opener(std::function<void()> opener) { _open_gallery = std::move(opener); }
    // Whether the coach may be switched at all (shows the 谋 bookmark).
    void set_coach_allowed(bool allowed);
    // Session start: closes any modal, hides the peek bar, coach flags.
    void reset_for_session(bool coach_allowed, bool coach_enabled);
    // Solo round start: automatic win and no calls off.
    void reset_for_round();

    void set_round_label(const QString& text);
    void update_portraits(const PlayerView& view);
    // The ready-hand preview forces the player's "听牌" status.
    void set_forced_tenpai_preview(bool on) { _forced_tenpai = on; }
    void set_peek_bar_visible(bool visible);

    // ---- suppression
    void set_round_hud_suppressed(bool active);
    void set_full_cinematic_hud_hidden(bool hidden);
    bool round_hud_suppressed() const { return _suppressed; }

    // ---- modal layer and openers
    void show_modal(QQuickItem* panel);
    void close_modal();
    QQuickItem* active_modal() const;
    TableModalLayer* modal_layer() const { return _modal_layer; }
    void open_rules();
    void open_table_settings();
    void on_dissolve_vote_updated(const QJsonObject& vote);
    void on_dissolve_resolved(const QJsonObject& payload);
    bool dissolve_vote_open() const;

    // ---- stickers
    void set_drawer_open(bool open);
    bool drawer_open() const;
    void send_sticker(const StickerRecord& sticker);
    void on_emote_received(const QJsonObject& payload);
    // rel outside 0-3: only the sound.
    void show_sticker_bubble(int rel, const StickerRecord& sticker);
    bool hand_input_blocked() const;

    // ---- rack hints
    // While a rack tile is dragged the hint reads what letting go does:
    // "松手确认打金" (ready, a gold tile), "松手出牌" (ready), else "上滑出牌".
    void on_drag_status(bool active, bool ready_to_release, bool is_gold);
    static QString drag_hint_text(bool ready_to_release, bool is_gold);
    QQuickItem* drag_hint() const { return _drag_hint; }

    // ---- lookups
    QString seat_char_id(int rel) const;
    QString seat_display_name(int seat) const;
    QPointF ceremony_anchor(int rel) const;
    QList<QRectF> avoid_rects() const;
    QPointF portrait_center(int rel) const;

    // ---- flags
    bool auto_win() const { return _auto_win; }
    bool no_calls() const { return _no_calls; }
    bool coach_enabled() const { return _coach_enabled; }
    void refresh_quick_rail();

    // The global theme the display's widgets are drawn with, held while it lives.
    const std::shared_ptr<const UiTheme>& theme() const { return _theme; }

    // ---- parts (for the screen and its tests)
    QQuickItem* safe_area() const { return _safe; }
    // The layer the screen puts its own items in (drawn under the drawer).
    QQuickItem* middle_layer() const { return _middle; }
    QQuickItem* corner_shades() const { return _shades; }
    QQuickItem* round_bar() const { return _round_bar; }
    QQuickItem* round_label() const { return _round_label; }
    UiIconButton* home_button() const { return _home; }
    UiIconButton* rules_button() const { return _rules; }
    UiIconButton* mute_button() const { return _mute; }
    UiIconButton* settings_button() const { return _settings; }
    QQuickItem* peek_bar() const { return _peek_bar; }
    UiButton* peek_back_button() const { return _peek_back; }
    UiButton* peek_next_button() const { return _peek_next; }
    UiNameplate* nameplate(int rel) const { return _plates[std::size_t(rel & 3)]; }
    QQuickItem* quick_rail() const { return _rail; }
    UiToggle* sort_toggle() const { return _sort; }
    UiToggle* auto_win_toggle() const { return _auto; }
    UiToggle* no_calls_toggle() const { return _nocall; }
    UiToggle* coach_toggle() const { return _coach; }
    UiToggle* sticker_toggle() const { return _sticker_tag_toggle; }
    QQuickItem* sticker_drawer() const { return _drawer; }
    // The bubble card shown on a seat; null when none.
    QQuickItem* bubble(int rel) const;

signals:
    void coach_toggled(bool enabled);
    void peek_back_requested();
    void peek_next_requested();
    // The round HUD suppression changed (the screen clears or rebuilds the
    // call prompt and the coach).
    void round_hud_suppression_changed(bool active);
    void input_block_changed(bool blocked);
    // A dissolve vote ended and its toast was shown.
    void dissolve_ended();

private:
    // Starts decoding the characters' portraits ahead; drops them again.
    static void prefetch_portraits(const QStringList& char_ids);
    static void drop_portraits(const QStringList& char_ids);
    void build();
    void relayout();
    void place_sticker_tag();
    void place_drag_hint();
    void apply_input_block();
    void toggle_mute();
    void fade_bubble(int rel, QQuickItem* card);
    int my_seat() const;
    QRectF screen_rect(QQuickItem* item) const;

    GameState* state() const;
    NetworkManager* network() const;
    AppConfig* config() const;
    GameClock* clock() const;
    AudioManager* audio() const;
    SceneRouter* router() const;

    Services _svc;
    std::shared_ptr<const UiTheme> _theme;
    bool _online = false;
    std::function<int()> _my_seat;
    std::function<QRectF()> _compass_rect;
    std::function<void(bool)> _input_sink;
    std::function<void()> _open_gallery;
    std::function<bool()> _sort_handler;
    QPointer<QQuickItem> _coach_tab, _coach_panel, _ready_strip;
    QSizeF _safe_size{1280, 720};  // the safe area's size at the last layout

    bool _auto_win = false, _no_calls = false, _coach_enabled = false, _coach_allowed = false;
    bool _suppressed = false;
    bool _forced_tenpai = false;
    bool _last_block = false;
    QPointer<QQuickItem> _dissolve_modal;

    QPointer<QQuickItem> _shades, _safe, _round_bar, _round_label, _tool_row, _peek_bar, _rail, _sticker_tag,
        _middle, _drawer, _drag_hint, _drag_hint_label;
    QPointer<UiIconButton> _home, _rules, _mute, _settings;
    QPointer<UiButton> _peek_back, _peek_next;
    std::array<QPointer<UiNameplate>, 4> _plates;
    QPointer<UiToggle> _sort, _auto, _nocall, _coach, _sticker_tag_toggle;
    std::array<QPointer<QQuickItem>, 4> _bubbles;
    std::array<QPointer<Tween>, 4> _bubble_tweens;
    QPointer<TableModalLayer> _modal_layer;
};

#pragma once
// SettlementPanel: the full-screen round result that TableModals builds.
// Over a dark stage with a soft vignette and two thin gold rules, the
// winner's column (the character's picture with a plate: badge, name and
// title, quote; or "流\n局" over "荒牌连庄" for a drawn round) and the result
// column on a tilted paper panel: the sub line, the title with its pill, a
// scrolling body (the hand with the winning tile set apart, the flowers,
// the ledger, the total), one card per seat, and the footer ("返回主页",
// "公平验牌", "查看牌桌", "再来一局"). Score-transfer arcs run from each payer's
// card to the winner's; a notable win gets the seal stamp.
//
// Layout: everything is placed on a 1280 x 720 stage scaled uniformly into
// the panel and centred, so the page keeps its proportions on any screen;
// the dark backdrop and the arcs cover the whole panel.
//
// Entrance: every moving element is one game-clock tween, kept in one list
// with a snap step that puts it in its end state. A press reaching the panel
// before it has settled (a left click or a touch, also on a child: the panel
// filters its children's presses) settles it at once: the tweens stop, the
// snaps run, the arcs complete; the press goes no further, so a footer
// button not yet faded in never acts on it. Effects waiting in a stopped
// tween (ledger ticks, the stamp's sound, shake and foil) are dropped. The
// footer's fade ends the entrance at 1.2 s. Under reduce_motion the panel is
// built in its end state and settled from the start.
#include <QPointer>
#include <QQuickItem>
#include <QVector3D>

#include <functional>
#include <vector>

#include "score_transfer_arc_overlay.h"
#include "settlement_model.h"
#include "table_modals.h"

class Tween;
class UiButton;

class SettlementPanel : public QQuickItem {
    Q_OBJECT
public:
    static constexpr double STAGE_W = 1280, STAGE_H = 720;
    static constexpr double SETTLE_SEC = 1.2;
    static constexpr double ARC_DELAY = 0.78;
    static inline const QString STAMP_ART = QStringLiteral("assets/ui/ui_settlement_stamp_daban.png");
    static inline const QString SEAL_SHADER = QStringLiteral("shaders/ui_ancient_seal");
    static inline const QString CUTOUT_DIR = QStringLiteral("assets/art/lobby_cutout/");
    static inline const QString LIVE_SHADER = QStringLiteral("shaders/lobby_character_live");
    static inline const QString VIGNETTE_SHADER = QStringLiteral("shaders/ui_gradient_fade");

    struct Callbacks {
        std::function<void()> on_peek, on_next, on_home;
    };

    SettlementPanel(const PlayerView& view, const QStringList& seat_names, const QStringList& seat_char_ids,
                    Callbacks callbacks, const TableModals::Services& services, QQuickItem* parent = nullptr);
    ~SettlementPanel() override;

    const SettlementModel& model() const { return _m; }
    bool settled() const { return _settled; }
    // Settles at once (what a press before the end does).
    void complete();
    int entrance_tween_count() const { return int(_entries.size()); }
    ScoreTransferArcOverlay* arc_overlay() const { return _arcs; }
    QQuickItem* stamp() const { return _stamp; }
    QQuickItem* stage() const { return _stage; }
    QQuickItem* seat_card(int seat) const;
    // The winner card's colour factors now ((1, 1, 1) at rest).
    QVector3D winner_flash() const { return _flash; }
    int impacts() const { return _impacts; }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void touchEvent(QTouchEvent* e) override;
    bool childMouseEventFilter(QQuickItem* item, QEvent* e) override;
    void geometryChange(const QRectF& now, const QRectF& old) override;

private:
    struct Entry {
        QPointer<Tween> tween;
        std::function<void()> snap;
    };
    void build();
    void build_backdrop();
    void build_winner_column(QQuickItem* col);
    void build_result_column(QQuickItem* col);
    QQuickItem* build_body(QQuickItem* col, double width);
    void build_seat_row(QQuickItem* col, double y, double width);
    void build_footer(QQuickItem* col, double y, double width);
    void build_stamp(QQuickItem* col);
    void build_arcs();
    void on_impact(QQuickItem* card);
    Tween* entry(std::function<void()> snap);
    bool press_completes();
    void relayout();

    bool reduce_motion() const;
    GameClock* clock() const;
    AppConfig* config() const;
    AudioManager* audio() const;
    GameState* state() const;
    void sfx(const QString& cue, double pitch = 1.0, double db = 0.0);

    SettlementModel _m;
    QStringList _names;
    Callbacks _cb;
    TableModals::Services _svc;
    bool _reduced = false;
    bool _settled = false;
    std::vector<Entry> _entries;
    QPointer<QQuickItem> _backdrop, _vignette, _stage, _result, _paper, _stamp, _footer, _total;
    std::vector<QPointer<QQuickItem>> _cards;
    std::vector<QPointer<QQuickItem>> _card_flash;
    QPointer<ScoreTransferArcOverlay> _arcs;
    QPointer<Tween> _flash_tween;
    QVector3D _flash{1, 1, 1};
    int _impacts = 0;
};

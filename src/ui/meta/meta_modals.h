#pragma once
// MetaModals: builders of the panels that both the lobby and the table
// show in their modal layers. Each returns a new panel (the caller's modal
// host takes it) carrying its size hints, and takes the host's close
// callback.
//
// The rules sheet: the quick reference of the Fuzhou sixteen-tile game with
// an opened gold, four cards of fixed text in a scrolling column, and a link
// that closes the sheet and routes to a solo table with the ceremony
// gallery open, wherever the sheet was opened.
//
// The settings ("系统设置"): six pages of controls over AppConfig's fields.
// Every control reads its value when the panel is built and, when changed,
// writes the field, calls the service that applies it (if any) and saves
// the file; the panel keeps no state of its own. The match page offers the
// online dissolve request (when online and given the callback: a press
// closes first, then asks); both gallery buttons call the gallery opener
// when given (the host then replaces the panel), else close and route to a
// solo table with the gallery open. The content-pack page shows the outcome
// of the last boot-stage check and can send the client back through the
// boot stage: after the press has been handled, the update re-check hook
// (installed by the game launcher) frees the main shell, runs the boot
// stage again and installs a fresh shell.
//
// The dormitory ("寮舍 · 汀岚四雅"): the characters' stage, cards, quote
// and the two actions that set the battle and the host character; browsing
// the cards writes nothing.
//
// The collector's shelf ("博古架 · 雀具珍藏"): five categories of slot
// cards and the live 3D preview stage. Tile backs, tablecloths and rings are
// settings (a pick saves and announces); calligraphy and aura picks live
// only while the shelf is open.
#include <QColor>
#include <QList>
#include <QString>

#include <functional>

#include "bogu_3d_preview_stage.h"
#include "bogu_artifact_icon.h"

class AppConfig;
class AudioManager;
class GameClock;
class QQuickItem;
class SceneRouter;
class StyledButton;

// What the meta builders run on; null members: the run's instances when used.
struct MetaServices {
    AppConfig* config = nullptr;
    AudioManager* audio = nullptr;
    SceneRouter* router = nullptr;
    GameClock* clock = nullptr;
    // The content page's re-check; unset: the hook the launcher installed.
    std::function<void()> recheck_updates;

    AppConfig* cfg() const;
    AudioManager* sound() const;
    SceneRouter* route() const;
    GameClock* time() const;
    bool reduce_motion() const;
    void play(const QString& cue) const;
};

class MetaModals {
public:
    MetaModals() = delete;

    // moc takes no nested QObject classes: the two controls live at
    // namespace scope and are reached through these names as well.
    using Bogu3DPreviewStage = ::Bogu3DPreviewStage;
    using BoguArtifactIcon = ::BoguArtifactIcon;

    using Services = MetaServices;

    // ---- rules sheet
    struct RulesSection {
        QString heading;
        QString body;  // a paragraph, or lines that each begin with "· "
    };
    static const QString RULES_TITLE;         // "福州十六张开金麻将 · 规则速查"
    static const QString RULES_GALLERY_LINK;  // "观赏全部牌型与役满演出 ›"
    static const QList<RulesSection>& rules_sections();

    // The height a modal header (DozidezAvezoStylers::make_modal_header)
    // takes once laid out: its row, the gap and the rule. Known at once,
    // before the header's column has been positioned in a frame.
    static double header_height(QQuickItem* header);

    // router null: the run's instance when the link is pressed.
    static QQuickItem* build_rules_modal(std::function<void()> on_close, SceneRouter* router = nullptr);

    // ---- settings
    static const QString SETTINGS_TITLE;          // "系统设置"
    static const QString SETTINGS_DISSOLVE_TEXT;  // "申请投票解散当前友人房对局"
    static QQuickItem* build_settings_modal(std::function<void()> on_close, std::function<void()> on_open_gallery = {},
                                            std::function<void()> on_dissolve = {}, bool is_online = false,
                                            Services services = {});
    // The launcher's way back through the boot stage (empty: none).
    static void set_update_recheck_hook(std::function<void()> hook);
    static const std::function<void()>& update_recheck_hook();
    // The three or four lines of the content page's status block, from the
    // outcome of the last boot-stage check.
    static QString hotupdate_status_text(const AppConfig& config);

    // ---- dormitory
    static QString couplet_for(const QString& char_id);
    // The badge of a character's card.
    static QString dormitory_badge(const QString& char_id, const QString& battle_id, const QString& host_id);
    static QQuickItem* build_dormitory_modal(std::function<void()> on_close, Services services = {});

    // ---- collector's shelf
    struct ShelfItem {
        QString id, title, subtitle;
        QColor primary, secondary, accent;
    };
    static const QList<ShelfItem>& calligraphy_items();
    static const QList<ShelfItem>& aura_items();
    static QQuickItem* build_cosmetics_modal(std::function<void()> on_close, Services services = {});
    static StyledButton* _make_bogu_slot_card(const QString& title, const QString& subtitle, const QColor& primary_col,
                                              const QColor& secondary_col, const QColor& accent_col, bool active,
                                              std::function<void()> on_tap, const QString& icon_kind = QStringLiteral("tile_back"),
                                              int stagger_idx = 0, const QString& icon_path = {},
                                              const Services& services = {});
};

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
// The settings: header "系统设置", a tab per page and a footer. The match
// page offers the online dissolve request (when online and given the
// callback: a press closes first, then asks); the ceremony page's "进入演出鉴赏"
// and the footer's "演出鉴赏" call the gallery opener, and the panel does not
// close by itself then (the host replaces it with the gallery).
#include <QList>
#include <QString>

#include <functional>

class QQuickItem;
class SceneRouter;

class MetaModals {
public:
    MetaModals() = delete;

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

    static const QString SETTINGS_TITLE;           // "系统设置"
    static const QString SETTINGS_DISSOLVE_TEXT;  // "申请投票解散当前友人房对局"
    static QQuickItem* build_settings_modal(std::function<void()> on_close, std::function<void()> on_open_gallery,
                                            std::function<void()> on_dissolve, bool is_online);
};

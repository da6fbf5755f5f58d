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
};

#pragma once
// TableAidItems: the table screen's own items in the display's middle layer
// beside the call prompt: the trustee banner (bottom centre), the ready-hand
// strip (bottom centre, 520 px), the coach tab (bottom right, 180 x 48) and
// the coach panel above it (250 px). They show what the screen hands them
// and report presses; the decisions are the screen's (TableAids).
//
// The layer fills its parent and takes no pointer itself.
#include <QList>
#include <QPointer>
#include <QQuickItem>
#include <QString>

#include <vector>

#include "game_types.h"
#include "styled_button.h"
#include "ui_button.h"
#include "ui_panel.h"


class TableAidItems : public QQuickItem {
    Q_OBJECT
public:
    static constexpr double STRIP_W = 520;
    static constexpr double PANEL_W = 250;
    static constexpr QSizeF TAB{180, 48};
    static constexpr QSizeF ROW{228, 52};
    static constexpr QSizeF SMALL_TILE{28, 38};

    explicit TableAidItems(QQuickItem* parent = nullptr);
    ~TableAidItems() override;

    // ---- trustee banner
    void set_trustee_visible(bool on);
    UiButton* trustee_banner() const { return _trustee; }

    // ---- ready-hand strip: the lead, then up to six waits
    void show_strip(const QString& lead, const std::vector<TenpaiWait>& waits, const std::string& gold_kind);
    void hide_strip();
    UiPanel* strip() const { return _strip; }
    // The "余%d" labels shown, in order.
    QList<QQuickItem*> strip_counts() const;

    // ---- coach
    void show_coach(const CoachAnalysis& analysis, const std::string& gold_kind, const QString& tab_text, bool expanded);
    void set_coach_expanded(bool expanded, const QString& tab_text);
    void hide_coach();
    StyledButton* coach_tab() const { return _tab; }
    UiPanel* coach_panel() const { return _panel; }
    // The option rows shown, best first (each has the property "tile_id").
    QList<StyledButton*> coach_rows() const;

signals:
    void trustee_pressed();
    void coach_tab_pressed();
    void coach_row_pressed(int tile_id);

private:
    void relayout();
    void clear_row(QQuickItem* row);

    QPointer<UiButton> _trustee;
    QPointer<UiPanel> _strip;
    QPointer<QQuickItem> _strip_row;
    QPointer<StyledButton> _tab;
    QPointer<UiPanel> _panel;
    QPointer<QQuickItem> _panel_col;
};

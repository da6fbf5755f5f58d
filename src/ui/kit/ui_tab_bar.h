#pragma once
// UiTabBar: a row of underlined tabs. Items are plain values (the text is
// both id and label) or records {id, label} (id the position's text when
// absent, label the id when absent). A tab's completed press plays the
// click cue, highlights it and reports it with tab_selected, also when it
// was already active. Tabs have no pulse and no vibration.
#include <QString>
#include <QVariantList>

#include <vector>

#include "shared_row.h"

class StyledButton;

class UiTabBar : public SharedRow {
    Q_OBJECT
public:
    struct Tab {
        QString id;
        StyledButton* btn = nullptr;
    };

    explicit UiTabBar(const QVariantList& items = {}, int initial_index = 0, QQuickItem* parent = nullptr);

    // Replaces the tabs (the old ones leave at once and are freed later).
    // The active index is initial_index clamped to the tabs (0 when there
    // are none). Emits nothing.
    void setup(const QVariantList& items, int initial_index = 0);
    // Out of range: nothing, no signal.
    void select_tab(int idx, bool emit_sig = true);

    int active_index() const { return _active_index; }
    const std::vector<Tab>& tabs() const { return _tabs; }

signals:
    void tab_selected(int index, const QString& id);

private:
    void restyle();

    std::vector<Tab> _tabs;
    int _active_index = 0;
};

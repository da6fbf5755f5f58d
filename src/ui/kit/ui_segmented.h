#pragma once
// UiSegmented: a row of chips of which one is chosen. Options are plain
// values (the text is both id and label) or records {id, label} (id empty
// when absent, label the id when absent). A chip's completed press selects
// its id and reports it with option_selected, also when it was already
// chosen; the row never stores a setting itself. An id that no chip has
// leaves every chip unselected (and is still reported by select).
#include <QString>
#include <QVariantList>

#include <vector>

#include "shared_row.h"

class UiChip;

class UiSegmented : public SharedRow {
    Q_OBJECT
public:
    struct Option {
        QString id;
        UiChip* chip = nullptr;
    };

    explicit UiSegmented(const QVariantList& options = {}, const QString& initial_id = {},
                         QQuickItem* parent = nullptr);

    // Replaces the chips (the old ones leave the row at once and are freed
    // later, so an owner may call this from option_selected). Emits nothing.
    void setup(const QVariantList& options, const QString& initial_id = {});
    void select(const QString& id, bool emit_sig = true);

    QString selected_id() const { return _selected_id; }
    const std::vector<Option>& options() const { return _options; }
    UiChip* chip(const QString& id) const;

signals:
    void option_selected(const QString& id);

private:
    std::vector<Option> _options;
    QString _selected_id;
};

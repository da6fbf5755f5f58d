/*
 * Builds one chip per option and keeps the chosen id in step with the look of the chips. A press
 * takes the same path as a call to select, which stores the id, updates the chips and emits last,
 * so a listener already sees the new state. setup marks the first choice while building and
 * bypasses select.
 */
#include "ui_segmented.h"

#include <QPointer>

#include "ui_chip.h"

UiSegmented::UiSegmented(const QVariantList& options, const QString& initial_id, QQuickItem* parent)
    : SharedRow(6, parent) {
    if (!options.isEmpty()) setup(options, initial_id);
}

void UiSegmented::setup(const QVariantList& options, const QString& initial_id) {
    clear_cells();
    _options.clear();
    _selected_id = initial_id;
    for (const QVariant& opt : options) {
        QString id, label;
        if (opt.typeId() == QMetaType::QVariantMap) {
            const QVariantMap m = opt.toMap();
            id = m.value(QStringLiteral("id")).toString();
            label = m.contains(QStringLiteral("label")) ? m.value(QStringLiteral("label")).toString() : id;
        } else {
            id = label = opt.toString();
        }
        auto* chip = new UiChip(label, id == initial_id, 48.0);
        chip->setObjectName(QStringLiteral("SegChip_") + id);
        connect(chip, &StyledButton::clicked, this, [this, id] { select(id); });
        add_cell(chip);
        _options.push_back({id, chip});
    }
}

void UiSegmented::select(const QString& id, bool emit_sig) {
    _selected_id = id;
    // Chips are matched by id, not position: options sharing an id light up together, while chip()
    // returns the first of them.
    for (const Option& o : _options) o.chip->set_selected(o.id == id);
    if (emit_sig) emit option_selected(id);
}

UiChip* UiSegmented::chip(const QString& id) const {
    for (const Option& o : _options)
        if (o.id == id) return o.chip;
    return nullptr;
}

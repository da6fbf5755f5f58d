/*
 * Builds a button per item and shows the active one by its font, colours and bottom rule. A press
 * plays the cue and then goes through select_tab, which moves the index, restyles the whole row
 * and emits last. _active_index is the only record of the choice; restyle derives every tab's look
 * from it.
 */
#include "ui_tab_bar.h"

#include <algorithm>

#include "audio_manager.h"
#include "dozidez_avezo.h"
#include "styled_button.h"

using DA = DozidezAvezo;
using S = StyledButton::State;

namespace {

QColor gold_a(double a) { return QColor::fromRgbF(0.79f, 0.66f, 0.42f, float(a)); }

// A tab's box: a background and a bottom rule only.
StyleBox underline(const QColor& bg, const QColor& rule, int rule_w) {
    StyleBox b = DA::make_button_box(bg, rule, 0, 0, 14, 8);
    // Left, top and right stay at 0, so only the bottom edge gets the rule.
    b.border_sides = QMargins(0, 0, 0, rule_w);
    return b;
}

}  // namespace

UiTabBar::UiTabBar(const QVariantList& items, int initial_index, QQuickItem* parent) : SharedRow(8, parent) {
    if (!items.isEmpty()) setup(items, initial_index);
}

void UiTabBar::setup(const QVariantList& items, int initial_index) {
    clear_cells();
    _tabs.clear();
    // With three items, -1 becomes 0 and 9 becomes 2. The empty case is split off because
    // std::clamp needs an upper bound no lower than the lower one, and here it would be -1.
    _active_index = items.isEmpty() ? 0 : std::clamp(initial_index, 0, int(items.size()) - 1);
    for (int i = 0; i < int(items.size()); ++i) {
        const QVariant& item = items[i];
        QString id, label;
        if (item.typeId() == QMetaType::QVariantMap) {
            const QVariantMap m = item.toMap();
            // The third record without an id gets "2", and that is also its label if it has none.
            id = m.contains(QStringLiteral("id")) ? m.value(QStringLiteral("id")).toString() : QString::number(i);
            label = m.contains(QStringLiteral("label")) ? m.value(QStringLiteral("label")).toString() : id;
        } else {
            id = label = item.toString();
        }
        auto* tab = new StyledButton(label);
        tab->setObjectName(QStringLiteral("Tab_") + id);
        tab->set_takes_focus(false);
        tab->set_minimum_size(QSizeF(96, 48));
        tab->set_font_size(DA::FONT_BODY);
        // The position captured here stays right because tabs are replaced only as a whole set;
        // the cue belongs to the press, so select_tab called from code is silent.
        connect(tab, &StyledButton::clicked, this, [this, i] {
            if (AudioManager* audio = AudioManager::instance()) audio->play_sfx(QStringLiteral("ui_click"));
            select_tab(i);
        });
        add_cell(tab);
        _tabs.push_back({id, tab});
    }
    restyle();
}

void UiTabBar::select_tab(int idx, bool emit_sig) {
    if (idx < 0 || idx >= int(_tabs.size())) return;
    _active_index = idx;
    restyle();
    if (emit_sig) emit tab_selected(idx, _tabs[size_t(idx)].id);
}

void UiTabBar::restyle() {
    // Both branches write the same properties, so a tab that loses the active state keeps nothing
    // of its old look.
    for (int i = 0; i < int(_tabs.size()); ++i) {
        StyledButton* b = _tabs[size_t(i)].btn;
        if (i == _active_index) {
            b->set_font(DA::get_font());
            const StyleBox box = underline(gold_a(0.11), DA::GOLD_300, 2);
            b->set_box(S::Normal, box);
            b->set_box(S::Hover, box);
            b->set_box(S::Pressed, box);
            b->set_text_color(S::Normal, DA::GOLD_300);
        } else {
            b->set_font(DA::get_sans_font());
            b->set_box(S::Normal, underline(Qt::transparent, gold_a(0.14), 1));
            const StyleBox lit = underline(gold_a(0.06), gold_a(0.36), 1);
            b->set_box(S::Hover, lit);
            b->set_box(S::Pressed, lit);
            b->set_text_color(S::Normal, DA::IVORY_400);
        }
        b->set_text_color(S::Hover, DA::IVORY_100);
        b->set_outline(Qt::transparent, 0);
    }
}

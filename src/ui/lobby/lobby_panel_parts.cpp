/*
 * Builds panel pieces whose sizes follow their contents or parents through change signals. Each
 * helper runs its fitting function once by hand, since a signal reports later changes only, and
 * the fitting functions hold guarded pointers because items may be deleted between signals.
 * Services are looked up at each call, with the run's instance standing in for a null member.
 */
#include "lobby_panel_parts.h"

#include "app_config.h"
#include "audio_manager.h"
#include "dozidez_avezo_stylers.h"
#include "game_state.h"
#include "network_manager.h"
#include "scene_factory.h"
#include "scene_handles.h"
#include "style_box_item.h"
#include "styled_button.h"
#include "ui_panel.h"

using DA = DozidezAvezo;
using DAS = DozidezAvezoStylers;

GameState* LobbyPanelServices::gs() const { return state ? state : GameState::instance(); }
NetworkManager* LobbyPanelServices::net() const { return network ? network : NetworkManager::instance(); }
AppConfig* LobbyPanelServices::cfg() const { return config ? config : AppConfig::instance(); }
void LobbyPanelServices::play(const QString& cue) const {
    if (AudioManager* a = audio ? audio : AudioManager::instance()) a->play_sfx(cue);
}

namespace LobbyPanelParts {

void follow_width(QQuickItem* item, double inset) {
    QQuickItem* par = item ? item->parentItem() : nullptr;
    // The item must already have a parent when this is called; otherwise nothing is connected. The
    // item is the connection's context, so the link ends with it.
    if (!par) return;
    QPointer<QQuickItem> it = item, p = par;
    auto fit = [it, p, inset] {
        if (it && p) it->setWidth(std::max(0.0, p->width() - inset));
    };
    QObject::connect(par, &QQuickItem::widthChanged, item, fit);
    fit();
}

QQuickItem* label(QQuickItem* parent, const QString& text, int px, const QColor& color, bool bold) {
    QFont f = bold ? DA::get_font() : DA::get_sans_font();
    f.setPixelSize(px);
    SceneItem t = Scene::text(parent, text,
                              {{"font", f}, {"color", color}, {"textFormat", 0 /* PlainText */}, {"renderType", 1}});
    return t.item();
}

QQuickItem* wrapped(QQuickItem* parent, const QString& text, int px, const QColor& color) {
    QQuickItem* l = DAS::make_wrapped_label(text, px, color, 6, parent);
    SceneFactory::set(l, QStringLiteral("textFormat"), 0);
    return l;
}

void restyle(StyledButton* b, const QString& look) {
    // Any name not listed here, "secondary" included, gets the dark gold look.
    if (look == QLatin1String("pill")) DAS::style_pill_button(b, false);
    else if (look == QLatin1String("pill_on")) DAS::style_pill_button(b, true);
    else if (look == QLatin1String("gold")) DAS::style_primary_gold_button(b);
    else if (look == QLatin1String("jade")) DAS::style_jade_button(b);
    else DAS::style_dark_gold_secondary_button(b);
}

StyledButton* button(QQuickItem* parent, const QString& text, const QString& look, std::function<void()> on_click) {
    auto* b = new StyledButton(text, parent);
    QFont f = DA::get_font();
    b->set_font(f);
    b->set_font_size(DA::FONT_META + 2);
    restyle(b, look);
    QPointer<StyledButton> bp = b;
    // The button takes its implicit size, so a later change of text or font that alters it resizes
    // the button too.
    auto fit = [bp] {
        if (bp) bp->setSize(QSizeF(bp->implicitWidth(), bp->implicitHeight()));
    };
    QObject::connect(b, &QQuickItem::implicitWidthChanged, b, fit);
    QObject::connect(b, &QQuickItem::implicitHeightChanged, b, fit);
    fit();
    // An empty function leaves the button without a click handler.
    if (on_click) QObject::connect(b, &StyledButton::clicked, b, std::move(on_click));
    return b;
}

QQuickItem* row(QQuickItem* parent, double spacing) {
    QQuickItem* r = qobject_cast<QQuickItem*>(SceneFactory::create(QStringLiteral("Flow"), parent, {{"spacing", spacing}}));
    follow_width(r);
    return r;
}

QQuickItem* column(QQuickItem* parent, double spacing) {
    QQuickItem* c = qobject_cast<QQuickItem*>(SceneFactory::create(QStringLiteral("Column"), parent, {{"spacing", spacing}}));
    follow_width(c);
    return c;
}

QQuickItem* card(QQuickItem* parent, const QColor& border, int border_w, double pad, QQuickItem** card_out) {
    SceneItem box = Scene::item(parent);
    // The box is made before the column and so paints behind it. With a pad of 14, a column 100 px
    // high gives a card of 128 px, and the column is 28 px narrower than the card.
    new StyleBoxItem(DA::make_panel_box(DA::COLOR_CARD, border, 12, border_w, pad, pad), box.item());
    follow_width(box.item());
    QQuickItem* col = qobject_cast<QQuickItem*>(SceneFactory::create(QStringLiteral("Column"), box.item(), {{"spacing", 8}}));
    col->setPosition(QPointF(pad, pad));
    follow_width(col, 2 * pad);
    QPointer<QQuickItem> b = box.item(), c = col;
    auto fit = [b, c, pad] {
        if (b && c) b->setHeight(c->height() + 2 * pad);
    };
    QObject::connect(col, &QQuickItem::heightChanged, box.item(), fit);
    fit();
    if (card_out) *card_out = box.item();
    return col;
}

UiPanel* modal_panel(const QString& name, double ratio_w, double ratio_h, double max_w, QQuickItem** content_out) {
    // The panel is made without a parent; the caller hands it on to be shown. content_out is
    // written untested, so it must point at a variable.
    auto* panel = new UiPanel(18, 28, 22, true, DA::GOLD_500);
    panel->setObjectName(name);
    ModalHints hints;
    hints.ratio = QSizeF(ratio_w, ratio_h);
    hints.max_w = max_w;
    hints.attach_to(panel);
    *content_out = Scene::item(panel).item();
    return panel;
}

void stack_in(QQuickItem* content, const QList<QQuickItem*>& fixed, QQuickItem* fill, QQuickItem* footer) {
    QPointer<QQuickItem> c = content, f = fill, ft = footer;
    QList<QPointer<QQuickItem>> items;
    for (QQuickItem* it : fixed) items << QPointer<QQuickItem>(it);
    // Runs again on every size or visibility change wired up below. Hidden or deleted items take
    // neither height nor gap, so what follows moves up.
    auto layout = [c, f, ft, items] {
        if (!c) return;
        const double w = c->width();
        double y = 0;
        bool first = true;
        for (const QPointer<QQuickItem>& it : items) {
            // The header role belongs to the first list entry even when it is hidden; it does not
            // pass to the next one.
            const bool is_header = first;
            first = false;
            if (!it || !it->isVisible()) continue;
            it->setPosition(QPointF(0, y));
            it->setWidth(w);
            double h = it->height();
            if (h <= 0) h = it->implicitHeight();
            // The header's height is summed from its children in case its own height lags behind:
            // children of 40 and 20 px with spacing 8 give 68, and the larger figure wins.
            if (is_header && !it->childItems().isEmpty() && SceneFactory::has(it, QStringLiteral("spacing"))) {
                // a header column: its rows and their spacing
                double sum = 0;
                const auto kids = it->childItems();
                for (QQuickItem* k : kids) sum += k->height();
                h = std::max(h, sum + SceneFactory::get(it, QStringLiteral("spacing")).toDouble() * (kids.size() - 1));
            }
            y += h + 12;
        }
        // In a content item 600 px high a 50 px footer sits at 550 and the fill item ends at 538,
        // which keeps the 12 px gap. Without a footer the fill item reaches the bottom.
        double bottom = c->height();
        if (ft) {
            ft->setWidth(w);
            ft->setPosition(QPointF(0, bottom - ft->height()));
            bottom -= ft->height() + 12;
        }
        if (f) {
            f->setPosition(QPointF(0, y));
            f->setSize(QSizeF(w, std::max(0.0, bottom - y)));
        }
    };
    QObject::connect(content, &QQuickItem::widthChanged, content, layout);
    QObject::connect(content, &QQuickItem::heightChanged, content, layout);
    // The list must hold no null entries. Only children present now are watched, so a header has
    // to be complete before it is stacked.
    for (QQuickItem* it : fixed) {
        QObject::connect(it, &QQuickItem::heightChanged, content, layout);
        QObject::connect(it, &QQuickItem::implicitHeightChanged, content, layout);
        QObject::connect(it, &QQuickItem::visibleChanged, content, layout);
        for (QQuickItem* k : it->childItems()) QObject::connect(k, &QQuickItem::heightChanged, content, layout);
    }
    if (footer) QObject::connect(footer, &QQuickItem::heightChanged, content, layout);
    layout();
}

QString text_of(const QJsonObject& o, const QString& key, const QString& fallback) {
    const QString t = GameState::json_text(o.value(key));
    // An empty string in the data is treated like a missing one.
    return t.isEmpty() ? fallback : t;
}

}  // namespace LobbyPanelParts

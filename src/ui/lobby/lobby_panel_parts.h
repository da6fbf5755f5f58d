#pragma once
// The pieces the lobby's signal panels (friend room, account, friends) are
// built from: the services record they take, and small builders for plain
// labels, styled buttons that size themselves, wrapping rows and stacked
// columns that follow their parent's width.
#include <QColor>
#include <QJsonObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>

#include <functional>

#include "dozidez_avezo.h"

class AppConfig;
class AudioManager;
class GameClock;
class GameState;
class NetworkManager;
class StyledButton;
class UiPanel;

// Null services: the run's instances at the time of use.
struct LobbyPanelServices {
    GameState* state = nullptr;
    NetworkManager* network = nullptr;
    AppConfig* config = nullptr;
    AudioManager* audio = nullptr;
    GameClock* clock = nullptr;

    GameState* gs() const;
    NetworkManager* net() const;
    AppConfig* cfg() const;
    void play(const QString& cue) const;
};

namespace LobbyPanelParts {
// A Text item that shows the text as typed (never as markup).
QQuickItem* label(QQuickItem* parent, const QString& text, int px = DozidezAvezo::FONT_BODY,
                  const QColor& color = DozidezAvezo::COLOR_TEXT, bool bold = false);
// A label that wraps at the parent's width.
QQuickItem* wrapped(QQuickItem* parent, const QString& text, int px = DozidezAvezo::FONT_BODY,
                    const QColor& color = DozidezAvezo::COLOR_TEXT);
// look: "pill", "pill_on", "gold", "jade" or "secondary".
StyledButton* button(QQuickItem* parent, const QString& text, const QString& look, std::function<void()> on_click);
void restyle(StyledButton* b, const QString& look);
// A wrapping row (Flow) and a column, both as wide as their parent.
QQuickItem* row(QQuickItem* parent, double spacing = 10);
QQuickItem* column(QQuickItem* parent, double spacing = 12);
// A card: a flat box behind a column inside paddings; returns the column.
// The card's height follows the column.
QQuickItem* card(QQuickItem* parent, const QColor& border = DozidezAvezo::HAIRLINE, int border_w = 1,
                 double pad = 14, QQuickItem** card_out = nullptr);
// Keeps the item as wide as its parent (less `inset`).
void follow_width(QQuickItem* item, double inset = 0);
// The large imperial panel every one of these modals wears, with its hints
// and an inner content item (returned through content_out).
UiPanel* modal_panel(const QString& name, double ratio_w, double ratio_h, double max_w, QQuickItem** content_out);
// Stacks the fixed items (the first one the modal header) from the top of
// the content item, the footer at its bottom, and gives the fill item the
// height between them.
void stack_in(QQuickItem* content, const QList<QQuickItem*>& fixed, QQuickItem* fill, QQuickItem* footer = nullptr);
QString text_of(const QJsonObject& o, const QString& key, const QString& fallback = {});
}  // namespace LobbyPanelParts

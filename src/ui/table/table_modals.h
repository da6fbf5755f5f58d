#pragma once
// TableModals: builders of the table's modal panels. Each builds and
// returns a panel that carries its own size hints; the table's modal layer
// shows and closes it.
//
// The settlement (SettlementPanel, from SettlementModel): the round's full-
// screen result with its entrance, arcs and stamp; its buttons call the
// caller's callbacks.
//
// The ceremony gallery: a header, five tier tabs and a grid of one card per
// catalogue entry; a card's press plays "ui_click", then hands its key to
// the caller.
//
// The dissolve vote: who asked, the seconds left (worked out once from the
// two server times of the vote state, so the device's clock plays no part),
// each asked seat's vote, and the two votes, both disabled once the vote
// state holds one from the player's seat. It has no close and ignores the
// backdrop; it goes when the vote ends or another modal takes its place.
//
// The table settings: the settings modal of the meta screens, given the
// table's callbacks.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QColor>

#include <utility>
#include <vector>

#include <functional>

#include "game_types.h"

class AppConfig;
class AudioManager;
class GameClock;
class GameState;
class QQuickItem;

// The services a builder's panel uses; null = the run's instance.
struct TableModalServices {
    GameClock* clock = nullptr;
    AppConfig* config = nullptr;
    AudioManager* audio = nullptr;
    GameState* state = nullptr;
};

class TableModals {
public:
    using Services = TableModalServices;

    // A SettlementPanel (see there); building it plays "coin".
    static QQuickItem* build_settlement_modal(const PlayerView& view, const QStringList& seat_names,
                                              std::function<void()> on_peek, std::function<void()> on_next,
                                              std::function<void()> on_home, const QStringList& seat_char_ids = {},
                                              const Services& services = {});

    // The settlement's title and sub line for a view.
    static QString settlement_title(const PlayerView& view);
    static QString settlement_sub_line(const PlayerView& view, const QStringList& seat_names);

    // ---- the ceremony gallery
    struct GalleryEntry {
        QString key;
        QString name;
        QString tier;
        QString badge;
        QString sub;
        QColor col;
        QString bg;     // empty: none
        QString thumb;  // a picture, "tile:" + kind, or empty
    };
    // The 21 entries, in the order shown.
    static const std::vector<GalleryEntry>& gallery_catalogue();
    // (id, label) of the five tabs, in order.
    static const std::vector<std::pair<QString, QString>>& gallery_tabs();
    // The entries a filter shows: all for "all", else those of that tier.
    static std::vector<GalleryEntry> gallery_entries(const QString& filter);
    // What a card's frame shows: a tile card ("tile"), the picture
    // ("picture") or the entry's name ("name"), given whether the thumbnail
    // picture is there.
    static QString gallery_thumb_kind(const GalleryEntry& entry, bool picture_present);
    // The panel: header, tabs, grid. on_play gets the entry's key.
    static QQuickItem* build_ceremony_gallery_modal(std::function<void()> on_close,
                                                    std::function<void(const QString&)> on_play,
                                                    const QString& initial_filter = QStringLiteral("all"),
                                                    const Services& services = {});
    // A picture counts as present when the file is there and Qt has a reader
    // for its format (WebP needs the image-formats plugin).
    static bool picture_present(const QString& resource_path);

    // ---- the dissolve vote (vote: the server's "dissolve_vote" payload)
    static QQuickItem* build_dissolve_modal(const QJsonObject& vote, int my_seat, std::function<void(bool)> on_vote);
    // max(0, ceil((expiresAtMs - serverNowMs) / 1000)), in whole numbers.
    static int dissolve_seconds_left(const QJsonObject& vote);
    static QString dissolve_message(const QJsonObject& vote);
    // "座位%d: <state>" for each entry of requiredSeats, in its order.
    static QStringList dissolve_seat_labels(const QJsonObject& vote);
    // False once votes holds an entry for my seat, whatever its value.
    static bool dissolve_can_vote(const QJsonObject& vote, int my_seat);

    // ---- the table settings
    static QQuickItem* build_table_settings_modal(std::function<void()> on_close, std::function<void()> on_open_gallery,
                                                  std::function<void()> on_dissolve, bool is_online);
};

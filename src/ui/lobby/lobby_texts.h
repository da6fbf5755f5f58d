#pragma once
// LobbyTexts: what the lobby writes, worked out from the records it reads
// and nothing else (no Qt Quick here): the account row, the connection line
// and the friends caption from the session, the start card's and the format
// and tier card's lines from this visit's choice, the overlay's own format
// titles and the tier emblems.
#include <QColor>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

struct RoomTier;

namespace LobbyTexts {

// What a name counts as when it is the placeholder of a blank profile.
inline const QString PLACEHOLDER_NAME = QStringLiteral("Player");

struct AccountRow {
    QString name;
    QString short_id_label;
    QString account_button;
};
// user: GameState's current_user (empty: nobody signed in); player_name:
// the name of the player's own character.
AccountRow account_row(const QJsonObject& user, const QString& player_name);

struct Connection {
    QString text;
    QColor color;
};
Connection connection(const QString& ws_state);

// "好友(%d)" with the friends whose status is not offline, else "好友".
QString friends_caption(const QJsonArray& friends);

// The ROOM_TIERS entry of the id, else the first entry.
const RoomTier& tier_record(const QString& tier_id);
// "何切军师" when the tier opens the coach, else "竞技公平场".
QString coach_text(const QString& tier_id);
// The start card's meta line: format name, tier name and coach text joined
// by "  ·  ".
QString start_meta(const QString& format_key, const QString& tier_id);
// The format and tier card's kicker: "format · tier".
QString mode_kicker(const QString& format_key, const QString& tier_id);

// The overlay's format cards, in their order.
struct FormatCard {
    QString key;
    QString title;
    QString line;
};
const QList<FormatCard>& format_cards();

// The seal art and the character of a tier's emblem.
struct TierEmblem {
    QString medal;
    QString glyph;
};
TierEmblem tier_emblem(const QString& tier_id);

// "房间 #%s" while in a room, else "友人场".
QString friend_room_title(const QString& active_room_code);

}  // namespace LobbyTexts

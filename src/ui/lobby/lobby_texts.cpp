/*
 * Turns session records and the visitor's format and tier choice into the strings and colours the
 * lobby shows. The functions keep no state between calls: each works from its arguments plus the
 * tables in AppConfig. Missing or unknown input yields a fallback text instead of an error. The
 * tier lines all go through tier_record, so name and coach text come from the same entry.
 */
#include "lobby_texts.h"

#include <QJsonValue>

#include "app_config.h"

namespace LobbyTexts {

AccountRow account_row(const QJsonObject& user, const QString& player_name) {
    if (user.isEmpty()) return {player_name, QStringLiteral("单机模式"), QStringLiteral("登录账号")};
    AccountRow row;
    // A missing or null name gets the stock title, while a blank one or the placeholder gives way
    // to player_name.
    const QJsonValue dn = user.value(QStringLiteral("displayName"));
    QString name = dn.isUndefined() || dn.isNull() ? QStringLiteral("汀岚雀士") : dn.toVariant().toString();
    if (name.trimmed().isEmpty() || name == PLACEHOLDER_NAME) name = player_name;
    row.name = name;
    const QJsonValue g = user.value(QStringLiteral("isGuest"));
    // Anything but a real boolean counts as guest, so an incomplete record offers binding.
    const bool guest = g.isBool() ? g.toBool() : true;
    const QJsonValue sid = user.value(QStringLiteral("shortId"));
    // The id may arrive as text or number; toInteger yields 0 for a fractional number, and other
    // types end as "----".
    QString short_id = sid.isString() ? sid.toString() : (sid.isDouble() ? QString::number(sid.toInteger()) : QString());
    if (short_id.isEmpty()) short_id = QStringLiteral("----");
    row.short_id_label = QStringLiteral("%1 #%2").arg(guest ? QStringLiteral("游客") : QStringLiteral("雅士"), short_id);
    row.account_button = guest ? QStringLiteral("绑定账号") : QStringLiteral("账号中心");
    return row;
}

// An unrecognised state, the empty string included, reads as offline.
Connection connection(const QString& ws_state) {
    if (ws_state == QLatin1String("connected")) return {QStringLiteral("● 在线"), QColor(0x5e, 0xea, 0xd4)};
    if (ws_state == QLatin1String("connecting") || ws_state == QLatin1String("reconnecting"))
        return {QStringLiteral("◌ 连接中"), QColor(0xE8, 0xD4, 0xA2)};
    return {QStringLiteral("○ 单机"), QColor(0x94, 0x9D, 0xAA)};
}

QString friends_caption(const QJsonArray& friends) {
    int online = 0;
    for (const QJsonValue& f : friends) {
        const QJsonValue st = f.toObject().value(QStringLiteral("status"));
        // An entry without a text status counts as offline: "online", "offline" and a missing
        // status give 好友(1).
        const QString status = st.isString() ? st.toString() : QStringLiteral("offline");
        if (status != QLatin1String("offline")) ++online;
    }
    return online > 0 ? QStringLiteral("好友(%1)").arg(online) : QStringLiteral("好友");
}

// Returns a reference into ROOM_TIERS, which must not be empty because an unknown id takes its
// first entry.
const RoomTier& tier_record(const QString& tier_id) {
    for (const RoomTier& t : AppConfig::ROOM_TIERS)
        if (t.id == tier_id) return t;
    return AppConfig::ROOM_TIERS.first();
}

QString coach_text(const QString& tier_id) {
    return tier_record(tier_id).coach ? QStringLiteral("何切军师") : QStringLiteral("竞技公平场");
}

namespace {
// An unknown key is shown as it stands.
QString format_name(const QString& key) { return AppConfig::MATCH_FORMAT_ZH.value(key, key); }
}  // namespace

QString start_meta(const QString& format_key, const QString& tier_id) {
    // One arg call fills all three places in a single pass, so a "%2" inside a name stays literal.
    return QStringLiteral("%1  ·  %2  ·  %3").arg(format_name(format_key), tier_record(tier_id).name, coach_text(tier_id));
}

QString mode_kicker(const QString& format_key, const QString& tier_id) {
    return QStringLiteral("%1 · %2").arg(format_name(format_key), tier_record(tier_id).name);
}

// These titles are separate from MATCH_FORMAT_ZH, which the start card reads; renaming a format
// means changing both.
const QList<FormatCard>& format_cards() {
    static const QList<FormatCard> cards = {
        {QStringLiteral("EAST_WIND"), QStringLiteral("东风战"), QStringLiteral("4 局定胜负 · 节奏明快")},
        {QStringLiteral("SOUTH_WIND"), QStringLiteral("半庄南风"), QStringLiteral("8 局完整半庄 · 策略纵深")},
        {QStringLiteral("QUICK_4"), QStringLiteral("四局快战"), QStringLiteral("轻快四手 · 随时开局")},
        {QStringLiteral("FREE_STREAK"), QStringLiteral("自由连庄"), QStringLiteral("无局数限制 · 连庄到底")},
    };
    return cards;
}

TierEmblem tier_emblem(const QString& tier_id) {
    if (tier_id == QLatin1String("bronze")) return {QStringLiteral("ink"), QStringLiteral("铜")};
    if (tier_id == QLatin1String("silver")) return {QStringLiteral("azure"), QStringLiteral("银")};
    if (tier_id == QLatin1String("gold")) return {QStringLiteral("gold"), QStringLiteral("金")};
    if (tier_id == QLatin1String("jade")) return {QStringLiteral("jade"), QStringLiteral("玉")};
    if (tier_id == QLatin1String("throne")) return {QStringLiteral("crimson"), QStringLiteral("尊")};
    // Unlike tier_record, an unknown id gets a neutral emblem here, not the first tier's.
    return {QStringLiteral("gold"), QStringLiteral("雀")};
}

QString friend_room_title(const QString& active_room_code) {
    return active_room_code.isEmpty() ? QStringLiteral("友人场") : QStringLiteral("房间 #%1").arg(active_room_code);
}

}  // namespace LobbyTexts

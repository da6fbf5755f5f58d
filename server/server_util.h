#pragma once
// Small helpers shared by the server's REST routes and room channel.
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace server_util {
inline qint64 now_ms() { return QDateTime::currentMSecsSinceEpoch(); }

inline const QString &not_in_room_text()
{
    static const QString text = QStringLiteral("你当前不在房间中");
    return text;
}

inline int int_or(const QJsonObject &o, const char *key, int fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() ? v.toInt(fallback) : fallback;
}

// A true/false field of a request; none when it is missing or not a flag.
inline std::optional<bool> flag_of(const QJsonObject &o, const char *key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isBool() ? std::optional<bool>(v.toBool()) : std::nullopt;
}
} // namespace server_util

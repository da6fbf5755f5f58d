#pragma once
// Field readers shared by the server's manifest and the local pack manifest.

#include <QJsonValue>
#include <QString>

namespace manifest_fields {

// A byte count from JSON: a whole number from 0 up to 2^53, else 0.
inline qint64 byte_count(const QJsonValue& v)
{
    const double d = v.toDouble(0);
    return (d >= 0 && d <= 9007199254740992.0) ? static_cast<qint64>(d) : 0;
}

// A text field: strings as they are, numbers in their shortest form (a
// version written as 2 or 1.5), `fallback` for anything else.
inline QString text_of(const QJsonValue& v, const QString& fallback)
{
    if (v.isString()) return v.toString();
    if (v.isDouble()) return QString::number(v.toDouble(), 'g', 16);
    return fallback;
}

}  // namespace manifest_fields

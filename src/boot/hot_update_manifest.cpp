#include "hot_update_manifest.h"

#include <QJsonArray>
#include <QSet>
#include <QUrl>

#include "manifest_fields.h"

namespace {
using manifest_fields::byte_count;

// The server's texts may also be booleans (a release note of true).
QString text_of(const QJsonValue& v, const QString& fallback)
{
    if (v.isBool()) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return manifest_fields::text_of(v, fallback);
}
}  // namespace

bool HotUpdateManifest::is_plain_pack_name(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    // The cache keeps its own files beside the packs; compare without case so
    // a case-insensitive file system cannot be tricked either.
    static const QStringList reserved = {QStringLiteral("downloading.tmp"),
                                         QStringLiteral("local_manifest.json")};
    for (const QString& r : reserved) {
        if (name.compare(r, Qt::CaseInsensitive) == 0) return false;
    }
    return true;
}

HotUpdateManifest HotUpdateManifest::from_json(const QJsonObject& obj)
{
    HotUpdateManifest m;
    m.version = text_of(obj.value(QStringLiteral("version")), QStringLiteral("0.0.0"));
    const QJsonValue packs = obj.value(QStringLiteral("packs"));
    if (!packs.isArray()) return m;
    const QJsonArray arr = packs.toArray();
    m.raw_pack_count = arr.size();
    QSet<QString> seen;
    for (const QJsonValue& v : arr) {
        if (!v.isObject()) continue;
        const QJsonObject e = v.toObject();
        HotUpdatePackEntry p;
        p.pck_name = text_of(e.value(QStringLiteral("pck_name")), QString()).trimmed();
        if (!is_plain_pack_name(p.pck_name)) continue;
        if (seen.contains(p.pck_name)) continue;
        p.sha256 = text_of(e.value(QStringLiteral("sha256")), QString()).trimmed().toLower();
        if (p.sha256.isEmpty()) continue;
        seen.insert(p.pck_name);
        p.version = text_of(e.value(QStringLiteral("version")), m.version);
        p.size_bytes = byte_count(e.value(QStringLiteral("size_bytes")));
        p.release_notes = text_of(e.value(QStringLiteral("release_notes")), p.pck_name);
        p.url = text_of(e.value(QStringLiteral("url")),
                        QStringLiteral("/api/hotupdate/packs/%1")
                            .arg(QString::fromLatin1(QUrl::toPercentEncoding(p.pck_name))));
        m.packs.append(p);
    }
    return m;
}

#pragma once
// The content-pack manifest the server publishes at /api/hotupdate/manifest.json,
// reduced to the entries the boot stage may act on.

#include <QJsonObject>
#include <QList>
#include <QString>

struct HotUpdatePackEntry {
    QString pck_name;       // plain file name, also the file name in the cache
    QString version;        // defaults to the manifest's version
    QString sha256;         // lower-case hex
    qint64 size_bytes = 0;  // expected size, for the progress display only
    QString release_notes;  // defaults to the pack name
    QString url;            // as given, or the default pack address (relative)
};

struct HotUpdateManifest {
    QString version = QStringLiteral("0.0.0");
    QList<HotUpdatePackEntry> packs;
    int raw_pack_count = 0;  // entries in `packs` before any was skipped

    // Builds the manifest from the server's JSON object. Entries that are not
    // objects, lack a usable name or a hash, or repeat an earlier name are
    // skipped (the first one with a name wins).
    static HotUpdateManifest from_json(const QJsonObject& obj);

    // A pack name is a plain file name: not empty, no path separators, not
    // "." or "..", no control characters or ':' (a stream name on Windows),
    // and none of the cache's own file names.
    static bool is_plain_pack_name(const QString& name);
};

#pragma once
// patches/local_manifest.json: the record of every verified pack in the cache,
// kept in order of first installation. Qt's JSON objects sort their keys, so
// the order is read from the text itself and the file is written by hand.

#include <QList>
#include <QString>

struct LocalPackRecord {
    QString version;
    QString sha256;  // lower-case hex of the installed file
    qint64 size_bytes = 0;
    QString release_notes;
};

class LocalPackManifest {
public:
    QString version = QStringLiteral("0.0.0");

    // A missing file, or text that is not a JSON object, gives a fresh cache.
    static LocalPackManifest load(const QString& path);
    // Replaces the whole file in one step; a file that cannot be written is
    // left as it was, silently.
    bool save(const QString& path) const;

    QString to_json_text() const;  // two-space indentation, packs in order

    bool has(const QString& name) const;
    const LocalPackRecord* record(const QString& name) const;
    // Replaces the record in place, or appends a new pack at the end.
    void set_record(const QString& name, const LocalPackRecord& rec);
    QStringList names() const;
    int size() const { return packs_.size(); }

private:
    QList<std::pair<QString, LocalPackRecord>> packs_;
};

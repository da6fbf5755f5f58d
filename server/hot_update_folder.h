#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QString>

// Serves the content-pack manifest and the pack files of one folder.
// A "manifest.json" in the folder is sent as it stands (so a publisher, or a
// test, controls every byte); without one, the manifest is made from the
// pack files in the folder (every regular file but the manifest and
// "version.txt", by name), with their SHA-256 and sizes, and the version read
// from "version.txt" (default "1.0.0"). Only plain file names directly inside
// the folder are ever served.
class HotUpdateFolder {
public:
    explicit HotUpdateFolder(const QString &folder);

    bool valid() const { return !_root.isEmpty(); }
    QByteArray manifest_bytes();
    // Absolute path of the pack file to send, or empty when the name is not
    // a plain file name of a regular file inside the folder.
    QString pack_path(const QString &name) const;

    static bool is_plain_file_name(const QString &name);
    static QString file_sha256(const QString &path);

private:
    struct CachedHash {
        qint64 size = -1;
        QDateTime modified;
        QString sha256;
    };
    QJsonObject generated_manifest();

    QString _root; // canonical path of the folder
    QHash<QString, CachedHash> _hashes;
};

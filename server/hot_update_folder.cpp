/*
 * Answers two requests about one folder: its manifest and the path of a pack to send. The
 * constructor fixes the canonical root, and when that is empty both answers are empty. The
 * generated manifest filters its files through `pack_path`, so listing and serving follow the same
 * rules, and it keeps hashes between calls to avoid reading unchanged packs again.
 */
#include "hot_update_folder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace {
const QString kManifestFile = QStringLiteral("manifest.json");
const QString kVersionFile = QStringLiteral("version.txt");
} // namespace

HotUpdateFolder::HotUpdateFolder(const QString &folder)
{
    // The canonical form matters because `pack_path` compares it with the canonical directory of
    // each file; a root reached through a link would never match.
    const QFileInfo info(folder);
    if (!folder.isEmpty() && info.isDir())
        _root = info.canonicalFilePath();
}

bool HotUpdateFolder::is_plain_file_name(const QString &name)
{
    if (name.isEmpty() || name.size() > 128 || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (name.startsWith(QLatin1Char('.')))
        return false;
    // Refuses separators of both kinds, the colon of drive names and control characters, so a name
    // cannot lead to another directory.
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20
            || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

QString HotUpdateFolder::file_sha256(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Read in pieces of 64 KiB, so a large pack is never held in memory whole.
    while (!f.atEnd()) {
        const QByteArray chunk = f.read(65536);
        if (chunk.isEmpty())
            break;
        hash.addData(chunk);
    }
    return QString::fromLatin1(hash.result().toHex());
}

QString HotUpdateFolder::pack_path(const QString &name) const
{
    if (!valid() || !is_plain_file_name(name) || name == kManifestFile || name == kVersionFile)
        return {};
    const QFileInfo info(QDir(_root).filePath(name));
    if (!info.exists() || !info.isFile())
        return {};
    // A link that leads out of the folder is not served.
    const QString canonical = info.canonicalFilePath();
    // A link to a file directly in the folder passes, and its target's path is returned; a target
    // in a subfolder fails as well, since its directory is not the root.
    if (canonical.isEmpty() || QFileInfo(canonical).absolutePath() != _root)
        return {};
    return canonical;
}

QJsonObject HotUpdateFolder::generated_manifest()
{
    QString version = QStringLiteral("1.0.0");
    QFile vf(QDir(_root).filePath(kVersionFile));
    if (vf.open(QIODevice::ReadOnly)) {
        // At most 64 bytes are read, and a blank file keeps the default.
        const QString v = QString::fromUtf8(vf.read(64)).trimmed();
        if (!v.isEmpty())
            version = v;
    }
    QJsonArray packs;
    const QFileInfoList files =
        QDir(_root).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &info : files) {
        const QString name = info.fileName();
        if (pack_path(name).isEmpty())
            continue;
        // A name seen for the first time gets an entry of size -1, which no file has, so it is
        // hashed at once.
        CachedHash &cached = _hashes[name];
        if (cached.size != info.size() || cached.modified != info.lastModified() || cached.sha256.isEmpty()) {
            cached.size = info.size();
            cached.modified = info.lastModified();
            cached.sha256 = file_sha256(info.filePath());
        }
        QJsonObject entry;
        entry.insert(QStringLiteral("pck_name"), name);
        entry.insert(QStringLiteral("version"), version);
        entry.insert(QStringLiteral("sha256"), cached.sha256);
        entry.insert(QStringLiteral("size_bytes"), info.size());
        entry.insert(QStringLiteral("release_notes"), name);
        // Encoded because names may hold spaces and the like: "a b.pck" becomes a%20b.pck.
        entry.insert(QStringLiteral("url"),
                     QStringLiteral("/api/hotupdate/packs/")
                         + QString::fromLatin1(QUrl::toPercentEncoding(name)));
        packs.append(entry);
    }
    QJsonObject manifest;
    manifest.insert(QStringLiteral("version"), version);
    manifest.insert(QStringLiteral("packs"), packs);
    return manifest;
}

QByteArray HotUpdateFolder::manifest_bytes()
{
    if (!valid())
        return {};
    QFile f(QDir(_root).filePath(kManifestFile));
    // A manifest that exists but cannot be opened gives an empty answer and is not replaced by a
    // generated one.
    if (f.exists()) {
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return f.readAll();
    }
    return QJsonDocument(generated_manifest()).toJson(QJsonDocument::Indented);
}

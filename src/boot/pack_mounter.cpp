#include "pack_mounter.h"

#include <QDir>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QResource>
#include <QSet>
#include <QTemporaryDir>

#include <atomic>

#include "resource_locator.h"

namespace {

struct Layer {
    QString name;
    QString sha256;
    QString root;        // the folder its data files were copied to
    QSet<QString> files; // relative paths of data files
    QSet<QString> folders;
};

QMutex g_mutex;
QList<Layer> g_layers;  // newest first

// Where mounted packs' data files live for this process; removed at exit.
QTemporaryDir& extract_root()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/velmora_packs-XXXXXX"));
    return dir;
}
std::atomic<int> g_next_root{1};

QString clean_relative(const QString& path)
{
    QString p = path;
    if (p.startsWith(QLatin1String(":/"))) p = p.mid(2);
    else if (p.startsWith(QLatin1String("qrc:/"))) p = p.mid(5);
    while (p.startsWith(u'/')) p.remove(0, 1);
    while (p.endsWith(u'/')) p.chop(1);
    if (p.isEmpty()) return p;
    const QStringList parts = p.split(u'/');
    for (const QString& part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return QString();
    }
    return p;
}

// Whether the bytes are a resource file whose every offset stays inside it.
// Qt's registration of resource data from memory trusts the file (it is
// given no size), so a pack that is damaged or built to mislead - even one
// whose hash the server vouched for - is checked here, node by node, before
// Qt reads it.
bool is_well_formed_resource(const QByteArray& bytes)
{
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    const qint64 size = bytes.size();
    auto u16 = [&](qint64 at) { return quint32(b[at]) << 8 | quint32(b[at + 1]); };
    auto u32 = [&](qint64 at) { return u16(at) << 16 | u16(at + 2); };
    if (size < 20 || bytes.left(4) != "qres") return false;
    const quint32 version = u32(4);
    if (version < 1 || version > 3) return false;
    const qint64 tree = u32(8), data = u32(12), names = u32(16);
    if (version >= 3 && size < 24) return false;
    if (tree >= size || data >= size || names >= size) return false;
    const qint64 node_size = version >= 2 ? 22 : 14;
    const qint64 max_nodes = (size - tree) / node_size;

    auto name_ok = [&](qint64 offset) {
        const qint64 at = names + offset;
        return at + 6 <= size && at + 6 + 2 * qint64(u16(at)) <= size;
    };
    // In a tree every node but the root is the child of one folder, so the
    // children of all folders together are fewer than the nodes; a file that
    // claims more is refused before it can cost more than one pass.
    QList<qint64> pending{0};
    QSet<qint64> seen{0};
    qint64 children = 0;
    while (!pending.isEmpty()) {
        const qint64 index = pending.takeLast();
        if (index >= max_nodes) return false;
        const qint64 at = tree + index * node_size;
        if (!name_ok(u32(at))) return false;
        const quint32 flags = u16(at + 4);
        if (flags & 0x02) {  // a folder: its children are further nodes
            const qint64 count = u32(at + 6), first = u32(at + 10);
            children += count;
            if (children >= max_nodes || first > max_nodes - count) return false;
            for (qint64 i = 0; i < count; ++i) {
                // A node reached twice makes a loop (a folder inside itself)
                // that a walk of the folders would never leave.
                if (seen.contains(first + i)) return false;
                seen.insert(first + i);
                pending.append(first + i);
            }
        } else {  // a file: a length, then that many bytes
            const qint64 d = data + qint64(u32(at + 10));
            if (d + 4 > size || d + 4 + qint64(u32(d)) > size) return false;
        }
    }
    return true;
}

}  // namespace

bool PackMounter::is_data_file(const QString& relative_path)
{
    static const QSet<QString> data_suffixes = {
        // images and textures
        QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
        QStringLiteral("webp"), QStringLiteral("bmp"), QStringLiteral("gif"),
        QStringLiteral("ktx"), QStringLiteral("ktx2"), QStringLiteral("hdr"),
        QStringLiteral("exr"), QStringLiteral("dds"), QStringLiteral("astc"),
        QStringLiteral("pkm"), QStringLiteral("tga"),
        // audio
        QStringLiteral("wav"), QStringLiteral("ogg"), QStringLiteral("mp3"),
        QStringLiteral("flac"), QStringLiteral("opus"), QStringLiteral("m4a"),
        QStringLiteral("aac"),
        // fonts
        QStringLiteral("ttf"), QStringLiteral("otf"), QStringLiteral("ttc"),
        QStringLiteral("woff"), QStringLiteral("woff2"),
        // models
        QStringLiteral("gltf"), QStringLiteral("glb"), QStringLiteral("bin"),
        QStringLiteral("mesh"),
        // data
        QStringLiteral("json"),
    };
    return data_suffixes.contains(QFileInfo(relative_path).suffix().toLower());
}

bool PackMounter::mount(const QString& pack_name, const QString& file_path, const QString& expected_sha256)
{
    // The pack is read once: the bytes that were checked are the bytes that
    // are used, whatever happens to the file later.
    QFile f(file_path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = f.readAll();
    f.close();
    if (bytes.isEmpty()) return false;
    const QString sha = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    if (!expected_sha256.isEmpty() && sha != expected_sha256.toLower()) return false;
    // The same pack mounted again (a second run of the boot stage) stays the
    // layer it is: nothing is copied twice, and whatever reads its files
    // keeps reading the same ones.
    {
        QMutexLocker lock(&g_mutex);
        for (const Layer& l : std::as_const(g_layers))
            if (l.name == pack_name && l.sha256 == sha) return true;
    }
    if (!extract_root().isValid()) return false;
    if (!is_well_formed_resource(bytes)) return false;

    // Qt finds a registered tree under its map root but also under its bare
    // paths (":/dlc/x.qml"), so a pack must not stay registered: it is read
    // through a short-lived registration and only its data files are copied
    // out, into a private folder of this process. Nothing of a pack that could
    // run is ever reachable by a resource path.
    const int n = g_next_root++;
    const QString map_root = QStringLiteral("/velmora_pack_%1").arg(n);
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    if (!QResource::registerResource(data, map_root)) return false;
    const QString src_root = QLatin1Char(':') + map_root;

    Layer layer;
    layer.name = pack_name;
    layer.sha256 = sha;
    layer.root = QDir(extract_root().path()).filePath(QString::number(n));
    QStringList ignored;
    bool copied = QDir().mkpath(layer.root);
    QDirIterator it(src_root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (copied && it.hasNext()) {
        const QString full = it.next();
        const QString rel = full.mid(src_root.size() + 1);
        if (it.fileInfo().isDir()) continue;
        if (clean_relative(rel) != rel || !is_data_file(rel)) {
            ignored.append(rel);
            continue;
        }
        const QString dest = layer.root + QLatin1Char('/') + rel;
        QFile in(full);
        QFile out(dest);
        copied = QDir().mkpath(QFileInfo(dest).absolutePath()) && in.open(QIODevice::ReadOnly) &&
                 out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        while (copied && !in.atEnd()) {
            const QByteArray chunk = in.read(1 << 16);
            copied = !chunk.isEmpty() && out.write(chunk) == chunk.size();
        }
        if (copied) layer.files.insert(rel);
    }
    QResource::unregisterResource(data, map_root);
    if (!copied) {
        QDir(layer.root).removeRecursively();
        return false;
    }
    // A folder counts only when it leads to data, so a pack of nothing but
    // scripts adds no empty theme folders either.
    QSet<QString> live_folders;
    for (const QString& f : std::as_const(layer.files)) {
        QString dir = QFileInfo(f).path();
        while (!dir.isEmpty() && dir != QLatin1String(".")) {
            live_folders.insert(dir);
            dir = QFileInfo(dir).path();
        }
    }
    layer.folders = live_folders;
    for (const QString& rel : std::as_const(ignored)) {
        qWarning().noquote() << QStringLiteral(
                                    "[PackMounter] Ignoring %1 in pack %2: packs carry data only")
                                    .arg(rel, pack_name);
    }

    {
        QMutexLocker lock(&g_mutex);
        for (int i = g_layers.size() - 1; i >= 0; --i) {
            if (g_layers.at(i).name == pack_name) g_layers.removeAt(i);
        }
        g_layers.prepend(std::move(layer));
    }
    install_lookup();
    return true;
}

QString PackMounter::resolve(const QString& relative_path)
{
    const QString rel = clean_relative(relative_path);
    if (rel.isEmpty()) return QString();
    QMutexLocker lock(&g_mutex);
    for (const Layer& l : std::as_const(g_layers)) {
        if (l.files.contains(rel) || l.folders.contains(rel)) return l.root + QLatin1Char('/') + rel;
    }
    return QString();
}

QStringList PackMounter::list_folder(const QString& relative_folder)
{
    const QString rel = clean_relative(relative_folder);
    if (rel.isEmpty() && !relative_folder.isEmpty() && relative_folder != QLatin1String("/"))
        return {};
    const QString prefix = rel.isEmpty() ? QString() : rel + QLatin1Char('/');
    QStringList out;
    QMutexLocker lock(&g_mutex);
    for (const Layer& l : std::as_const(g_layers)) {
        auto take = [&](const QSet<QString>& set) {
            QStringList names;
            for (const QString& p : set) {
                if (!p.startsWith(prefix)) continue;
                const QString rest = p.mid(prefix.size());
                if (rest.isEmpty() || rest.contains(u'/')) continue;
                names.append(rest);
            }
            names.sort();
            for (const QString& n : std::as_const(names)) {
                if (!out.contains(n)) out.append(n);
            }
        };
        take(l.folders);
        take(l.files);
    }
    return out;
}

bool PackMounter::has_folder(const QString& relative_folder)
{
    const QString rel = clean_relative(relative_folder);
    if (rel.isEmpty()) return false;
    QMutexLocker lock(&g_mutex);
    for (const Layer& l : std::as_const(g_layers)) {
        if (l.folders.contains(rel)) return true;
    }
    return false;
}

QStringList PackMounter::mounted_names()
{
    QMutexLocker lock(&g_mutex);
    QStringList out;
    for (const Layer& l : std::as_const(g_layers)) out.append(l.name);
    return out;
}

void PackMounter::install_lookup()
{
    if (ResourceLocator::has_pack_layer()) return;
    ResourceLocator::PackLayer layer;
    layer.resolve = &PackMounter::resolve;
    layer.list_folder = &PackMounter::list_folder;
    layer.has_folder = &PackMounter::has_folder;
    ResourceLocator::set_pack_layer(std::move(layer));
}

void PackMounter::reset_for_tests()
{
    QMutexLocker lock(&g_mutex);
    g_layers.clear();
}

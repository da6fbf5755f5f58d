/*
 * Finds a real file or folder for a relative resource path, asking the installed pack layer first
 * and the packaged tree second. Each lookup starts from normalize(), which answers empty for a
 * refused path, so from there on an empty string means "refused or missing". url(), exists() and
 * read_file() build on resolve(), while the folder queries consult both sources themselves. The
 * layer and the packaged root share one static object and no result is cached, so replacing either
 * takes effect at the next lookup.
 */
#include "resource_locator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

struct LocatorState {
    ResourceLocator::PackLayer layer;
    QString packaged_root = QStringLiteral(":/");
};

LocatorState& state() {
    static LocatorState s;
    return s;
}

QString join(const QString& root, const QString& relative) {
    if (root.endsWith(QLatin1Char('/'))) return root + relative;
    return root + QLatin1Char('/') + relative;
}

QString packaged_path(const QString& relative) {
    const QString p = join(state().packaged_root, relative);
    return QFileInfo::exists(p) ? p : QString();
}

}  // namespace

void ResourceLocator::set_pack_layer(PackLayer layer) { state().layer = std::move(layer); }

void ResourceLocator::clear_pack_layer() { state().layer = PackLayer{}; }

bool ResourceLocator::has_pack_layer() {
    // One function is enough to count as a layer, so lookups test each before calling it; calling
    // an empty std::function is an error.
    const auto& l = state().layer;
    return l.resolve || l.list_folder || l.has_folder;
}

void ResourceLocator::set_packaged_root(const QString& root) {
    // With an empty root, join() would turn "dlc/x" into "/dlc/x", a path on the real file system.
    state().packaged_root = root.isEmpty() ? QStringLiteral(":/") : root;
}

QString ResourceLocator::packaged_root() { return state().packaged_root; }

bool ResourceLocator::is_safe_path(const QString& path) {
    if (path.trimmed().isEmpty()) return false;
    // The split below knows only "/", so "a\..\b" would pass as a single segment.
    if (path.contains(QChar(0)) || path.contains(QLatin1Char('\\'))) return false;
    // Absolute forms: "/x", ":/x" (Qt resources), "C:/x", any "scheme:".
    if (path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char(':'))) return false;
    if (QDir::isAbsolutePath(path)) return false;
    QString p = path;
    // Dropped once only: "./a" passes, "././a" keeps a "." segment and is refused, and "./" alone
    // leaves no segment.
    if (p.startsWith(QLatin1String("./"))) p = p.mid(2);
    const QStringList parts = p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty()) return false;
    for (const QString& part : parts)
        if (part == QLatin1String("..") || part == QLatin1String(".")) return false;
    return true;
}

QString ResourceLocator::normalize(const QString& path) {
    if (!is_safe_path(path)) return {};
    QString p = path;
    if (p.startsWith(QLatin1String("./"))) p = p.mid(2);
    return p.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

QString ResourceLocator::resolve(const QString& path) {
    const QString rel = normalize(path);
    if (rel.isEmpty()) return {};
    const auto& layer = state().layer;
    if (layer.resolve) {
        // The layer's answer is taken as it is; only the packaged path is checked for existence.
        const QString from_pack = layer.resolve(rel);
        if (!from_pack.isEmpty()) return from_pack;
    }
    return packaged_path(rel);
}

QUrl ResourceLocator::url(const QString& path) {
    const QString real = resolve(path);
    if (real.isEmpty()) return {};
    if (real.startsWith(QLatin1Char(':'))) return QUrl(QStringLiteral("qrc") + real);
    return QUrl::fromLocalFile(real);
}

bool ResourceLocator::exists(const QString& path) { return !resolve(path).isEmpty(); }

bool ResourceLocator::is_folder(const QString& path) {
    const QString rel = normalize(path);
    if (rel.isEmpty()) return false;
    const auto& layer = state().layer;
    if (layer.has_folder && layer.has_folder(rel)) return true;
    if (layer.resolve) {
        // A plain file from a pack does not end the search: a packaged folder of the same name
        // still counts.
        const QString from_pack = layer.resolve(rel);
        if (!from_pack.isEmpty() && QFileInfo(from_pack).isDir()) return true;
    }
    const QString packaged = packaged_path(rel);
    return !packaged.isEmpty() && QFileInfo(packaged).isDir();
}

QStringList ResourceLocator::list_subfolders(const QString& folder) {
    const QString rel = normalize(folder);
    if (rel.isEmpty()) return {};
    QStringList names;
    const QString packaged = packaged_path(rel);
    if (!packaged.isEmpty() && QFileInfo(packaged).isDir()) {
        names = QDir(packaged).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                                         QDir::Name);
    }
    const auto& layer = state().layer;
    if (layer.list_folder) {
        QStringList from_packs = layer.list_folder(rel);
        // Example: packaged a, b and packs reporting c, b give b, c after the reversal; b is
        // already listed, so the result is a, b, c.
        std::reverse(from_packs.begin(), from_packs.end());  // oldest pack first
        for (const QString& name : from_packs) {
            if (names.contains(name)) continue;
            if (name.isEmpty() || name.contains(QLatin1Char('/'))) continue;
            if (is_folder(rel + QLatin1Char('/') + name)) names.append(name);
        }
    }
    return names;
}

QByteArray ResourceLocator::read_file(const QString& path, bool* ok) {
    if (ok) *ok = false;
    const QString real = resolve(path);
    if (real.isEmpty()) return {};
    QFile f(real);
    if (!QFileInfo(real).isFile() || !f.open(QIODevice::ReadOnly)) return {};
    QByteArray data = f.readAll();
    // A read error can leave partial data, and an empty file is a success, so judge by ok and not
    // by the size.
    if (ok) *ok = f.error() == QFileDevice::NoError;
    return data;
}

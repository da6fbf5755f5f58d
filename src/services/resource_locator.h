#pragma once
// ResourceLocator: the one place that turns a resource path into a file.
//
// Resource paths are relative to the resource root ("assets/...", "dlc/...",
// "shaders/..."). The resource namespace is the packaged resources (Qt's
// resource tree, ":/", unless a test points it elsewhere) with the mounted
// content packs on top: a path resolves to the newest mounted pack that has
// it, else to the packaged file, else to nothing, and the caller then uses
// its plain fallback (a flat colour, the default font, no sound).
//
// Mounted packs are reached through one hook, the pack layer, which the boot
// stage installs once it mounts packs. The layer decides which of its files
// are visible at all; the locator only asks it first.
//
// A path from outside the program (a theme file, a server message) must stay
// inside the namespace: is_safe_path() refuses absolute paths, drive letters,
// URL schemes and ".." segments, and every lookup below refuses such a path.
//
// Static, main thread only.
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QStringList>

#include <functional>

class ResourceLocator {
public:
    // What the mounted packs offer, each function optional. Paths given to it
    // are safe relative paths without a trailing "/".
    struct PackLayer {
        // The real path (for instance ":/packs/<name>/dlc/x.json") of the
        // newest mounted pack's copy of a file or folder, empty when no
        // mounted pack has it.
        std::function<QString(const QString& relative)> resolve;
        // Names directly inside a folder across all mounted packs, each once,
        // newest pack first.
        std::function<QStringList(const QString& relative_folder)> list_folder;
        // Whether some mounted pack has this folder.
        std::function<bool(const QString& relative_folder)> has_folder;
    };

    // Installs (or, with a default-constructed layer, removes) the pack layer.
    static void set_pack_layer(PackLayer layer);
    static void clear_pack_layer();
    static bool has_pack_layer();

    // Where the packaged resources live: ":/" in the client; tests use a
    // temporary folder. A trailing "/" is optional.
    static void set_packaged_root(const QString& root);
    static QString packaged_root();

    // A path that names something inside the namespace: not empty, relative,
    // no scheme ("user://", "http:"), no drive letter, no "\" and no "."/".."
    // segment other than a lone leading "./" (which is dropped by normalize).
    static bool is_safe_path(const QString& path);
    // The path with a leading "./", repeated "/" and a trailing "/" removed;
    // empty when the path is not safe.
    static QString normalize(const QString& path);

    // The real file or folder path of a resource path (newest pack first,
    // then packaged), empty when it is missing or the path is not safe.
    static QString resolve(const QString& path);
    // The resolved path as a URL an item can load (qrc: for the packaged
    // resources, file: otherwise); empty when the resource is missing.
    static QUrl url(const QString& path);
    static bool exists(const QString& path);
    static bool is_folder(const QString& path);
    // Names directly inside a folder that are folders themselves: the
    // packaged ones sorted by name, then those that only mounted packs have,
    // oldest pack first, so a later pack comes later in a scan.
    static QStringList list_subfolders(const QString& folder);
    // The whole file, or an empty array with *ok false when it is missing or
    // unreadable.
    static QByteArray read_file(const QString& path, bool* ok = nullptr);
};

#pragma once
// Mounted content packs as lookup layers over the packaged resources.
//
// A pack is a Qt binary resource file (rcc --binary). A mount reads it once
// and copies its data files into a private folder of the process, one folder
// per mount; the pack itself does not stay registered with Qt's resource
// system, so nothing of it shows under ":/". The newest mounted pack that
// holds a path wins. Packs carry data only: files that would run (QML,
// scripts, shaders, native code, anything not on the data list) are left out
// with a warning, so a verified download can change what the game shows but
// never what it does.
//
// Mounts live for the whole process; mounting a pack name again with other
// contents puts them on top and retires the older layer of that name from
// the lookup (its copied files stay until the process ends); mounting the
// very same bytes again keeps the layer as it is.

#include <QString>
#include <QStringList>

class PackMounter {
public:
    // Reads the pack file, checks its SHA-256 against expected_sha256 (when
    // given) on the very bytes it then registers, and makes its data files
    // visible. False when the file cannot be read, does not match, or is not
    // a resource pack Qt can register.
    static bool mount(const QString& pack_name, const QString& file_path, const QString& expected_sha256 = {});

    // The real path of the newest mounted pack's copy of a file
    // or folder named relative to the resource root ("assets/…", "dlc/…"), or
    // an empty string when no mounted pack has it (files that would run are
    // never found).
    static QString resolve(const QString& relative_path);

    // Names directly inside a folder across all mounted packs (folders and
    // data files), each name once, newest pack first.
    static QStringList list_folder(const QString& relative_folder);
    static bool has_folder(const QString& relative_folder);

    // Pack names in lookup order, newest first.
    static QStringList mounted_names();

    // True for the file kinds a pack may carry: images, audio, fonts, models
    // and JSON.
    static bool is_data_file(const QString& relative_path);

    // Makes ResourceLocator ask the mounted packs first (done by the first
    // mount; harmless to repeat).
    static void install_lookup();

    // Forgets every layer (the copied files stay until the process ends). For
    // tests that need a clean lookup.
    static void reset_for_tests();
};

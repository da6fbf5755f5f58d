#pragma once
// TableThemeConfig: how the 3D table looks under each tablecloth choice.
//
// Five themes are built in; more arrive as theme packs, folders under "dlc/"
// of the resource namespace (see ResourceLocator) that scan_dlc_themes()
// registers. Each folder holds a theme_register.json; dlc/dlc_themes_index.json
// may name further folders. Everything here is data: the settings store, the
// collector's shelf and the 3D table all read it, and nothing in it depends
// on scene code.
//
// A class of static functions with one static registry; never instantiated.
// Main thread only.
#include <QColor>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>

// One theme. Colours carry alpha; the reals are material parameters in 0..1.
// The last eight keys are set only by theme packs; built-in records leave
// them empty / false.
struct TableThemeRecord {
    QString id;
    QString name;
    QString subtitle;
    QColor felt_center;
    QColor felt_edge;
    QColor felt_accent;
    QColor frame_albedo;
    QColor frame_fallback;
    double frame_roughness = 0.0;
    double frame_clearcoat = 0.0;
    double frame_clearcoat_rough = 0.0;
    QColor lip_albedo;
    QColor corner_metal;
    double corner_metallic = 0.0;
    double corner_roughness = 0.0;
    QColor compass_glow;
    QColor compass_mist;
    QString ambient_particles;  // "sakura", "tea_mist" or "gold_dust"
    QColor particle_color;

    // Theme packs only.
    QString tier;  // "mythic" marks the theme on the shelf
    QString badge;
    bool is_dlc = false;
    bool is_dynamic_diorama = false;
    bool borderless = false;
    QString icon_path;       // resource path, empty when none
    QString diorama_script;  // resource path, empty when none
    QString preview_script;  // resource path, empty when none
};

class TableThemeConfig {
public:
    TableThemeConfig() = delete;

    static const QString DLC_ROOT;           // "dlc"
    static const QString DLC_INDEX_PATH;     // "dlc/dlc_themes_index.json"
    static const QString REGISTER_FILE;      // "theme_register.json"

    // Built-in themes by id, their display order, and old ids with the theme
    // that replaces each.
    static const QMap<QString, TableThemeRecord> THEMES;
    static const QStringList THEME_ORDER;
    static const QMap<QString, QString> LEGACY_ALIASES;

    // Rebuilds the registry from the theme folders. Returns one id per
    // registered folder in scan order (an id two folders register stands
    // twice; the later folder's record wins).
    static QStringList scan_dlc_themes();

    // Legacy id resolved, then the pack record of that id, else the built-in
    // record, else "classic_indigo". Records are constant: read, never change.
    static TableThemeRecord get_theme(const QString& theme_id);
    // The built-in order, then pack ids in the order of first registration
    // that are not already listed.
    static QStringList get_theme_order();
    // Whether the registry holds this id (old ids are not resolved here).
    static bool is_dlc_theme(const QString& theme_id);
    // Whether the id, resolved through LEGACY_ALIASES, is a built-in or a
    // registered theme.
    static bool has_theme(const QString& theme_id);
    // Empties the registry (forgets every theme pack).
    static void clear_caches();

    // A colour of a theme file: a text colour code (#rgb, #rgba, #rrggbb,
    // #rrggbbaa, "#" optional, alpha last) or colour name, else opaque black;
    // an array of at least three numbers (r, g, b[, a]) in 0..1; anything else
    // gives `fallback`.
    static QColor parse_color(const QJsonValue& value, const QColor& fallback);

    // The LEGACY_ALIASES value of an id, else the id itself.
    static QString resolve_alias(const QString& theme_id);
};

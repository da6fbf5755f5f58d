/*
 * Keeps the table themes: a fixed map of built-in records and a registry that a scan fills from
 * theme packs. The scan gathers folders, reads each register file, and turns its JSON into a
 * complete record through small typed readers that replace missing or unusable values with
 * defaults. Lookups first translate old ids, then prefer a registered pack over a built-in theme.
 * Until a scan has run, only the built-in themes are known, and a new scan starts from an empty
 * registry.
 */
#include "table_theme_config.h"

#include "resource_locator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtDebug>

#include <cmath>

namespace {

QColor rgba(double r, double g, double b, double a) { return QColor::fromRgbF(r, g, b, a); }
// For "#rrggbb" literals, which come out opaque. Codes from theme files go through parse_hex_code
// instead, because QColor reads eight digits with alpha first.
QColor hex(const char* code) { return QColor(QLatin1String(code)); }

// Sets only what the built-in themes share with packs; tier, badge, the flags and the paths keep
// their defaults. The arguments are positional and many have the same type, so two swapped values
// still compile. In "classic_indigo", 0.34, 0.88 and 0.09 are frame roughness, clearcoat and
// clearcoat roughness, and the later 0.88 and 0.26 are the corner's metallic and roughness.
TableThemeRecord builtin(const char* id, const char* name, const char* subtitle,
                         const char* felt_center, const char* felt_edge, const char* felt_accent,
                         const char* frame_albedo, const char* frame_fallback,
                         double frame_roughness, double frame_clearcoat,
                         double frame_clearcoat_rough, const char* lip_albedo,
                         const char* corner_metal, double corner_metallic,
                         double corner_roughness, const char* compass_glow, QColor compass_mist,
                         const char* ambient_particles, QColor particle_color) {
    TableThemeRecord t;
    t.id = QString::fromUtf8(id);
    t.name = QString::fromUtf8(name);
    t.subtitle = QString::fromUtf8(subtitle);
    t.felt_center = hex(felt_center);
    t.felt_edge = hex(felt_edge);
    t.felt_accent = hex(felt_accent);
    t.frame_albedo = hex(frame_albedo);
    t.frame_fallback = hex(frame_fallback);
    t.frame_roughness = frame_roughness;
    t.frame_clearcoat = frame_clearcoat;
    t.frame_clearcoat_rough = frame_clearcoat_rough;
    t.lip_albedo = hex(lip_albedo);
    t.corner_metal = hex(corner_metal);
    t.corner_metallic = corner_metallic;
    t.corner_roughness = corner_roughness;
    t.compass_glow = hex(compass_glow);
    t.compass_mist = compass_mist;
    t.ambient_particles = QString::fromUtf8(ambient_particles);
    t.particle_color = particle_color;
    return t;
}

// The map sorts by id, not by the order of these calls. A theme added here also needs its id in
// THEME_ORDER, or get_theme_order() will not list it.
QMap<QString, TableThemeRecord> make_themes() {
    QMap<QString, TableThemeRecord> m;
    auto add = [&m](TableThemeRecord t) { m.insert(t.id, std::move(t)); };
    add(builtin("classic_indigo", "黛蓝夜樱", "宋锦黑漆 · 落樱", "#123a6b", "#0a2244", "#d8b662",
                "#b88878", "#3c2019", 0.34, 0.88, 0.09, "#0c090d", "#d4ad58", 0.88, 0.26,
                "#f5b832", rgba(1.0, 0.86, 0.44, 0.85), "sakura", rgba(1.0, 0.9, 0.95, 0.78)));
    add(builtin("jasmine_celadon", "茉莉青瓷", "汝窑天青 · 茗烟", "#1c5b54", "#0a2525", "#e6d89e",
                "#8e8d7e", "#2a3532", 0.28, 0.92, 0.07, "#0e1a1a", "#dfd2a4", 0.86, 0.22,
                "#5eead4", rgba(0.68, 0.96, 0.88, 0.82), "tea_mist",
                rgba(0.84, 0.96, 0.92, 0.56)));
    add(builtin("lacquer_vermilion", "朱漆描金", "福州脱胎 · 金尘", "#6b1e23", "#23070a",
                "#f7ca5a", "#b24234", "#4c1210", 0.22, 0.95, 0.06, "#180608", "#f0c452", 0.92,
                0.2, "#fbbf24", rgba(1.0, 0.82, 0.36, 0.9), "gold_dust",
                rgba(1.0, 0.86, 0.44, 0.88)));
    add(builtin("obsidian_dragon", "玄墨盘龙", "玄漆乌金 · 龙砂", "#182132", "#070a12", "#f2c85c",
                "#545b68", "#151822", 0.2, 0.96, 0.05, "#06070c", "#f4cf66", 0.94, 0.18,
                "#fde047", rgba(1.0, 0.9, 0.48, 0.92), "gold_dust", rgba(1.0, 0.88, 0.46, 0.9)));
    add(builtin("rosewood_tea", "紫檀茶席", "小叶紫檀 · 茶雾", "#2a4434", "#0e1c14", "#dfc074",
                "#a86a50", "#3b1e14", 0.38, 0.62, 0.16, "#140b08", "#caa358", 0.84, 0.3,
                "#f59e0b", rgba(0.98, 0.84, 0.56, 0.78), "tea_mist",
                rgba(0.96, 0.92, 0.82, 0.48)));
    return m;
}

// The registry of theme packs.
struct Registry {
    QMap<QString, TableThemeRecord> themes;
    // Ids in the order they were first registered, each once. The map cannot supply that order, so
    // both members must be filled and cleared together.
    QStringList order;
};

Registry& registry() {
    // Built on first use, so it does not depend on the order in which the static constants are
    // initialised.
    static Registry r;
    return r;
}

// A text key takes any JSON value in its text form; absent or null gives the
// default.
QString text_of(const QJsonObject& obj, const char* key, const QString& fallback) {
    const QJsonValue v = obj.value(QLatin1String(key));
    switch (v.type()) {
    case QJsonValue::String:
        // An empty string counts as a value: a "name" of "" gives an empty name, not the default.
        return v.toString();
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // Whole numbers print without exponent or fraction, so an id of 1234567 becomes "1234567",
        // where the general form below keeps six significant digits and would give "1.23457e+06".
        // The 1e15 bound keeps the cast well inside qint64.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    // Reached for null and for an absent key, which value() returns as undefined.
    default:
        return fallback;
    }
}

// Boolean keys take JSON booleans only; anything else is the default.
bool bool_of(const QJsonObject& obj, const char* key, bool fallback) {
    const QJsonValue v = obj.value(QLatin1String(key));
    return v.isBool() ? v.toBool() : fallback;
}

// Number keys take finite JSON numbers only; anything else is the default.
double number_of(const QJsonObject& obj, const char* key, double fallback) {
    const QJsonValue v = obj.value(QLatin1String(key));
    if (!v.isDouble()) return fallback;
    const double d = v.toDouble();
    return std::isfinite(d) ? d : fallback;
}

// A resource path named by a theme file: kept only when it stays inside the
// resource namespace.
QString path_of(const QJsonObject& obj, const char* key, const QString& folder) {
    const QString raw = text_of(obj, key, QString()).trimmed();
    // A missing or blank path is normal and stays silent; only a path that normalize() turns down
    // is logged.
    if (raw.isEmpty()) return {};
    const QString rel = ResourceLocator::normalize(raw);
    if (rel.isEmpty()) {
        qWarning().noquote() << "[TableThemeConfig] Ignoring" << key << "outside the resources in"
                             << folder << ":" << raw;
        return {};
    }
    return rel;
}

QColor color_of(const QJsonObject& obj, const char* key, const QColor& fallback) {
    const auto it = obj.constFind(QLatin1String(key));
    // Only an absent key is settled here. A key that is present goes through parse_color, where an
    // unreadable string becomes opaque black rather than this default.
    if (it == obj.constEnd()) return fallback;
    return TableThemeConfig::parse_color(it.value(), fallback);
}

// The caller passes an id that is already trimmed and not empty. Every other key has a default, so
// a register file holding nothing but an id still gives a complete record.
TableThemeRecord record_from(const QJsonObject& obj, const QString& id, const QString& folder) {
    TableThemeRecord t;
    t.id = id;
    t.name = text_of(obj, "name", id);
    t.subtitle = text_of(obj, "subtitle", QStringLiteral("神话动态"));
    t.tier = text_of(obj, "tier", QStringLiteral("mythic"));
    t.badge = text_of(obj, "badge", QStringLiteral("神话·动态"));
    // Set for whatever comes from a register file, whatever the file itself says.
    t.is_dlc = true;
    t.is_dynamic_diorama = bool_of(obj, "is_dynamic_diorama", false);
    t.borderless = bool_of(obj, "borderless", false);
    t.icon_path = path_of(obj, "icon_path", folder);
    t.diorama_script = path_of(obj, "diorama_script", folder);
    t.preview_script = path_of(obj, "preview_script", folder);

    const QJsonValue pv = obj.value(QLatin1String("palette"));
    // A palette that is missing or not an object is read as an empty one, so each palette key
    // below takes its default.
    const QJsonObject p = pv.isObject() ? pv.toObject() : QJsonObject();
    t.felt_center = color_of(p, "felt_center", hex("#0c2d3e"));
    t.felt_edge = color_of(p, "felt_edge", hex("#04111b"));
    t.felt_accent = color_of(p, "felt_accent", hex("#f5cf68"));
    t.frame_albedo = color_of(p, "frame_albedo", hex("#4e3c44"));
    t.frame_fallback = color_of(p, "frame_fallback", hex("#18121a"));
    t.frame_roughness = number_of(p, "frame_roughness", 0.2);
    t.frame_clearcoat = number_of(p, "frame_clearcoat", 0.96);
    t.frame_clearcoat_rough = number_of(p, "frame_clearcoat_rough", 0.05);
    t.lip_albedo = color_of(p, "lip_albedo", hex("#060a10"));
    t.corner_metal = color_of(p, "corner_metal", hex("#f4ce66"));
    t.corner_metallic = number_of(p, "corner_metallic", 0.94);
    t.corner_roughness = number_of(p, "corner_roughness", 0.18);
    t.compass_glow = color_of(p, "compass_glow", hex("#fde047"));
    t.compass_mist = color_of(p, "compass_mist", rgba(1.0, 0.88, 0.44, 0.92));
    t.ambient_particles = text_of(p, "ambient_particles", QStringLiteral("gold_dust"));
    t.particle_color = color_of(p, "particle_color", rgba(1.0, 0.88, 0.5, 0.88));
    return t;
}

// A JSON document of the resource namespace, or an undefined value.
QJsonDocument read_json(const QString& path) {
    bool ok = false;
    const QByteArray data = ResourceLocator::read_file(path, &ok);
    // A file that cannot be read and one that does not parse both give a null document, without a
    // message. Callers test isArray() or isObject(), and a null document fails both.
    if (!ok) return {};
    QJsonParseError err{};
    QJsonDocument doc = QJsonDocument::fromJson(data, &err);
    if (err.error != QJsonParseError::NoError) return {};
    return doc;
}

// Value of one ASCII hex digit, or -1. Comparing code units keeps out digits of other scripts,
// which QChar::isDigit() would accept.
int hex_digit(QChar c) {
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

// #rgb, #rgba, #rrggbb, #rrggbbaa with or without "#"; alpha comes last.
bool parse_hex_code(const QString& text, QColor* out) {
    QString s = text;
    if (s.startsWith(QLatin1Char('#'))) s = s.mid(1);
    const int n = int(s.size());
    // The length alone picks the form, so five or seven digits are refused. On any failure *out is
    // left untouched.
    if (n != 3 && n != 4 && n != 6 && n != 8) return false;
    int d[8];
    for (int i = 0; i < n; ++i) {
        d[i] = hex_digit(s.at(i));
        if (d[i] < 0) return false;
    }
    // Alpha starts at 255, so the forms without an alpha digit are opaque.
    int c[4] = {0, 0, 0, 255};
    if (n <= 4) {
        // One digit stands for a doubled pair: 8 becomes 8 * 17 = 136, the same as "88", and f
        // becomes 255.
        for (int i = 0; i < n; ++i) c[i] = d[i] * 17;
    } else {
        // Two digits per channel: "80" gives 8 * 16 + 0 = 128. With eight digits the fourth pair
        // overwrites the default alpha.
        for (int i = 0; i < n / 2; ++i) c[i] = d[2 * i] * 16 + d[2 * i + 1];
    }
    *out = QColor(c[0], c[1], c[2], c[3]);
    return true;
}

}  // namespace

const QString TableThemeConfig::DLC_ROOT = QStringLiteral("dlc");
const QString TableThemeConfig::DLC_INDEX_PATH = QStringLiteral("dlc/dlc_themes_index.json");
const QString TableThemeConfig::REGISTER_FILE = QStringLiteral("theme_register.json");

const QMap<QString, TableThemeRecord> TableThemeConfig::THEMES = make_themes();

const QStringList TableThemeConfig::THEME_ORDER = {
    QStringLiteral("classic_indigo"),   QStringLiteral("jasmine_celadon"),
    QStringLiteral("lacquer_vermilion"), QStringLiteral("obsidian_dragon"),
    QStringLiteral("rosewood_tea"),
};

const QMap<QString, QString> TableThemeConfig::LEGACY_ALIASES = {
    {QStringLiteral("jade_emerald"), QStringLiteral("jasmine_celadon")},
    {QStringLiteral("minjiang_ink"), QStringLiteral("obsidian_dragon")},
    {QStringLiteral("jasmine_moon"), QStringLiteral("rosewood_tea")},
};

QString TableThemeConfig::resolve_alias(const QString& theme_id) {
    // A single lookup: the result is not resolved again, so each alias must point straight at a
    // current id and not at another alias.
    return LEGACY_ALIASES.value(theme_id, theme_id);
}

QColor TableThemeConfig::parse_color(const QJsonValue& value, const QColor& fallback) {
    if (value.isString()) {
        const QString s = value.toString().trimmed();
        QColor c;
        // Hex is tried before names, so "fff" without "#" is read as white.
        if (parse_hex_code(s, &c)) return c;
        // Only plain names here: QColor would also read "#aarrggbb" and
        // other hex forms with a meaning of its own.
        if (!s.isEmpty() && !s.startsWith(QLatin1Char('#')) && QColor::isValidColorName(s))
            return QColor::fromString(s);
        // A string that is neither a code nor a known name, such as "#12345", ends here. The
        // fallback is for values of the wrong type and for bad arrays.
        return QColor(0, 0, 0, 255);
    }
    if (value.isArray()) {
        const QJsonArray a = value.toArray();
        if (a.size() < 3) return fallback;
        // Elements past the fourth are ignored; with three, alpha keeps its 1.0.
        const int n = int(std::min<qsizetype>(a.size(), 4));
        double ch[4] = {0, 0, 0, 1.0};
        for (int i = 0; i < n; ++i) {
            // One bad element rejects the whole array, so a colour is never half from the file and
            // half from the default.
            if (!a.at(i).isDouble()) return fallback;
            ch[i] = a.at(i).toDouble();
            if (!std::isfinite(ch[i])) return fallback;
        }
        // Alpha is clamped because fromRgbF returns an invalid colour when it lies outside 0..1:
        // [1, 0.5, 0, 3] comes out opaque orange.
        return QColor::fromRgbF(float(ch[0]), float(ch[1]), float(ch[2]),
                                float(std::clamp(ch[3], 0.0, 1.0)));
    }
    return fallback;
}

QStringList TableThemeConfig::scan_dlc_themes() {
    Registry& reg = registry();
    // Emptied first, so a pack whose folder has gone since the last scan is forgotten.
    reg.themes.clear();
    reg.order.clear();
    QStringList result;

    QStringList folders;
    // Subfolders come before the index entries. Order matters when ids clash: a folder named only
    // in the index is read later, and its record replaces the earlier one.
    for (const QString& name : ResourceLocator::list_subfolders(DLC_ROOT)) {
        if (name.startsWith(QLatin1Char('.'))) continue;
        folders.append(DLC_ROOT + QLatin1Char('/') + name);
    }
    const QJsonDocument index = read_json(DLC_INDEX_PATH);
    if (index.isArray()) {
        for (const QJsonValue& v : index.array()) {
            // text_of reads from an object, so an entry that is not a string is wrapped in one to
            // get its text form. Null gives an empty text and is skipped.
            const QString raw = v.isString() ? v.toString() : text_of(QJsonObject{{"v", v}}, "v", {});
            if (raw.trimmed().isEmpty()) continue;
            const QString folder = ResourceLocator::normalize(raw.trimmed());
            if (folder.isEmpty()) {
                qWarning().noquote() << "[TableThemeConfig] Ignoring index entry outside the resources:"
                                     << raw;
                continue;
            }
            // Compared after normalising, so a folder found by the listing and also named in the
            // index is registered once.
            if (!folders.contains(folder)) folders.append(folder);
        }
    }

    for (const QString& folder : folders) {
        const QJsonDocument doc = read_json(folder + QLatin1Char('/') + REGISTER_FILE);
        // A folder whose register file is missing, malformed or without an id is passed over and
        // the scan goes on.
        if (!doc.isObject()) continue;
        const QJsonObject obj = doc.object();
        const QString id = text_of(obj, "id", QString()).trimmed();
        if (id.isEmpty()) continue;
        reg.themes.insert(id, record_from(obj, id, folder));
        // A repeated id keeps its first place though its record is replaced. Three folders with
        // ids x, y, x leave the order x, y and return x, y, x.
        if (!reg.order.contains(id)) reg.order.append(id);
        result.append(id);
    }
    return result;
}

TableThemeRecord TableThemeConfig::get_theme(const QString& theme_id) {
    const QString id = resolve_alias(theme_id);
    const Registry& reg = registry();
    // Packs are searched first, so a pack that reuses a built-in id changes how that theme looks.
    if (const auto it = reg.themes.constFind(id); it != reg.themes.constEnd()) return it.value();
    if (const auto it = THEMES.constFind(id); it != THEMES.constEnd()) return it.value();
    // The record returned here carries the id "classic_indigo", not the one asked for; has_theme()
    // tells beforehand whether an id is known.
    return THEMES.value(QStringLiteral("classic_indigo"));
}

QStringList TableThemeConfig::get_theme_order() {
    QStringList out = THEME_ORDER;
    for (const QString& id : registry().order)
        if (!out.contains(id)) out.append(id);
    return out;
}

bool TableThemeConfig::is_dlc_theme(const QString& theme_id) {
    // Also true for a built-in id while a pack is registered under it.
    return registry().themes.contains(theme_id);
}

bool TableThemeConfig::has_theme(const QString& theme_id) {
    const QString id = resolve_alias(theme_id);
    return THEMES.contains(id) || registry().themes.contains(id);
}

void TableThemeConfig::clear_caches() {
    // Built-in themes stay, so an id that a pack had taken over shows its built-in record again.
    registry().themes.clear();
    registry().order.clear();
}

/*
 * Holds the tables of rings and of character hand styles, and resolves which of them apply.
 * get_character_config picks a style by character or by gender and settles its ring id;
 * get_ring_def turns such an id into a full record. The tables are built once during static
 * initialization and are constant afterwards, so lookups only read them.
 */
#include "hand_style_config.h"

namespace {

// The names hold Chinese text and need fromUtf8; the colours are plain ASCII, for which fromLatin1
// is enough.
RingRecord ring(const char* id, const char* name, const char* subtitle, const char* finger, const char* shape,
                const char* color, const char* accent, double metallic, double roughness, double clearcoat,
                bool is_jade, bool has_crest) {
    RingRecord r;
    r.id = QString::fromUtf8(id);
    r.name = QString::fromUtf8(name);
    r.subtitle = QString::fromUtf8(subtitle);
    r.finger = QString::fromUtf8(finger);
    r.shape = QString::fromUtf8(shape);
    r.color = QColor(QString::fromLatin1(color));
    r.accent = QColor(QString::fromLatin1(accent));
    r.metallic = metallic;
    r.roughness = roughness;
    r.clearcoat = clearcoat;
    r.is_jade = is_jade;
    r.has_crest = has_crest;
    return r;
}

QMap<QString, RingRecord> make_rings() {
    const RingRecord all[] = {
        ring("jade_archer_ring", "帝王翠玉扳指", "林清本命", "thumb", "archer_thumb", "#1f7d5b", "#e5c267", 0.08,
             0.14, 0.94, true, false),
        ring("ginkgo_gold_ring", "鎏金银杏细戒", "沈婉本命", "index", "ginkgo_leaf", "#e7be62", "#f3d17a", 0.9, 0.18,
             0.72, false, false),
        ring("inkjade_astrolabe_ring", "墨玉星盘戒", "陆明本命", "middle", "astrolabe_signet", "#1b222c", "#e2be68",
             0.25, 0.18, 0.9, true, true),
        ring("character_default", "角色本命佩戴", "雅士原配", "thumb", "archer_thumb", "#2a7e64", "#e8c870", 0.12,
             0.16, 0.9, true, false),
        ring("hetian_jade", "和田羊脂扳指", "传世玉器", "thumb", "archer_thumb", "#f0e9d8", "#e8c46a", 0.05, 0.14,
             0.96, true, false),
        ring("dragon_gold_ring", "赤金龙纹扳指", "皇家金工", "thumb", "archer_thumb", "#d9a238", "#fae08c", 0.92, 0.2,
             0.78, false, true),
        ring("qingtian_jade_ring", "青田冻石戒", "名匠玉雕", "index", "band", "#7ca892", "#ebd080", 0.06, 0.15, 0.94,
             true, false),
        ring("mother_of_pearl_ring", "螺钿指环", "非遗镶嵌", "middle", "band", "#1b2130", "#b4ede4", 0.36, 0.12,
             0.98, false, false),
        ring("lacquer_ring", "福州脱胎漆戒", "非遗珍品", "ring", "band", "#941e1a", "#f3cc6a", 0.14, 0.12, 0.96,
             false, false),
    };
    QMap<QString, RingRecord> m;
    // The id inside the record is also the key, so the two cannot differ. A repeated id would
    // replace the earlier row.
    for (const RingRecord& r : all) m.insert(r.id, r);
    return m;
}

// Rows are filled by position, so the field order must match the braces in the tables below.
// Swapping neighbours of the same type, such as sheer and brocade, would still compile.
struct StyleRow {
    const char* gender;
    QVector3D scale;
    const char* sleeve_style;
    const char* primary;
    const char* trim;
    double sheer, brocade;
    const char* surface;
    const char* albedo;
    const char* sss;
    double sss_strength, roughness;
    const char* ring;
    const char* wrist;
};

// resolved_ring_id is not set here; get_character_config fills it in on its own copy.
HandStyleRecord style(const StyleRow& r) {
    HandStyleRecord s;
    s.base_gender = QString::fromLatin1(r.gender);
    s.scale_mul = r.scale;
    s.sleeve_style = QString::fromLatin1(r.sleeve_style);
    s.sleeve_primary = QColor(QString::fromLatin1(r.primary));
    s.sleeve_trim = QColor(QString::fromLatin1(r.trim));
    s.sleeve_sheer = r.sheer;
    s.sleeve_brocade = r.brocade;
    s.hand_surface = QString::fromLatin1(r.surface);
    s.hand_albedo = QColor(QString::fromLatin1(r.albedo));
    s.hand_sss = QColor(QString::fromLatin1(r.sss));
    s.hand_sss_strength = r.sss_strength;
    s.hand_roughness = r.roughness;
    s.default_ring_id = QString::fromLatin1(r.ring);
    s.wrist_prop_id = QString::fromLatin1(r.wrist);
    return s;
}

}  // namespace

const QMap<QString, RingRecord> HandStyleConfig::RINGS = make_rings();

// RINGS is a QMap and iterates in key order, so a chosen order needs its own list. Three rings
// that serve as character defaults, such as jade_archer_ring, are not in it.
const QStringList HandStyleConfig::BOGU_RING_ORDER = {
    QStringLiteral("character_default"),  QStringLiteral("hetian_jade"),
    QStringLiteral("dragon_gold_ring"),   QStringLiteral("qingtian_jade_ring"),
    QStringLiteral("mother_of_pearl_ring"), QStringLiteral("lacquer_ring")};

const QMap<QString, HandStyleRecord> HandStyleConfig::CHARACTER_PRESETS = {
    {QStringLiteral("linqing"),
     style({"male", {1, 1, 1.02f}, "narrow_brocade_cuff", "#183d4d", "#e4be64", 0, 0.62, "ivory_silk", "#e8cab2",
            "#df826e", 0.52, 0.48, "jade_archer_ring", "none"})},
    {QStringLiteral("shenwan"),
     style({"female", {0.95f, 0.95f, 0.98f}, "sheer_silk_fairy", "#ebbac6", "#f6d98a", 0.62, 0.45, "sss_porcelain",
            "#f2d5c8", "#ea7e86", 0.72, 0.42, "ginkgo_gold_ring", "none"})},
    {QStringLiteral("chenbo"),
     style({"male", {1.04f, 1.04f, 1}, "tang_folded_cuff", "#452119", "#cfa04c", 0, 0.56, "velvet_glove", "#19181f",
            "#2a2420", 0, 0.72, "none", "rosewood_beads"})},
    {QStringLiteral("luming"),
     style({"male", {0.98f, 0.98f, 1.03f}, "obsidian_gold_trim", "#141926", "#d9b45a", 0, 0.36,
            "obsidian_half_glove", "#f2e1d4", "#e09888", 0.38, 0.44, "inkjade_astrolabe_ring", "none"})},
};

const HandStyleRecord HandStyleConfig::FALLBACK_MALE =
    style({"male", {1, 1, 1}, "obsidian_gold_trim", "#1a1e29", "#d8b662", 0, 0.4, "velvet_glove", "#e8e0d2",
           "#cfc4b2", 0, 0.62, "hetian_jade", "none"});
const HandStyleRecord HandStyleConfig::FALLBACK_FEMALE =
    style({"female", {0.95f, 0.95f, 0.98f}, "narrow_brocade_cuff", "#2a3e4c", "#e8ca74", 0.25, 0.45,
           "sss_porcelain", "#faebe2", "#ee9094", 0.58, 0.4, "qingtian_jade_ring", "none"});

// The style is copied, so changing the ring leaves the shared preset as it was. The gender matters
// only for an unknown character, and anything but exactly "female" gives the male fallback.
HandStyleRecord HandStyleConfig::get_character_config(const QString& char_id, const QString& ring_override_id,
                                                      const QString& fallback_gender) {
    const auto it = CHARACTER_PRESETS.constFind(char_id);
    HandStyleRecord s = it != CHARACTER_PRESETS.constEnd()
                            ? *it
                            : (fallback_gender == QLatin1String("female") ? FALLBACK_FEMALE : FALLBACK_MALE);
    QString ring = s.default_ring_id.isEmpty() ? QStringLiteral("none") : s.default_ring_id;
    // character_default is itself a key in RINGS, so it has to be excluded by name; otherwise it
    // would replace the character's own ring. For shenwan, the override hetian_jade is taken,
    // while character_default or an unknown id leaves ginkgo_gold_ring.
    if (!ring_override_id.isEmpty() && ring_override_id != QLatin1String("character_default") &&
        RINGS.contains(ring_override_id))
        ring = ring_override_id;
    s.resolved_ring_id = ring;
    return s;
}

const RingRecord& HandStyleConfig::get_ring_def(const QString& ring_id) {
    // The function returns a reference, so the record for a failed lookup must outlive the call,
    // hence the static. The id "none", which chenbo has by default, is not in RINGS and ends up
    // here; callers can tell by the empty id.
    static const RingRecord empty = [] {
        RingRecord r;
        r.id.clear();
        return r;
    }();
    const auto it = RINGS.constFind(ring_id);
    return it != RINGS.constEnd() ? *it : empty;
}

#pragma once
// HandStyleConfig: the ring catalogue and each character's hand style, as
// typed records. Stateless: lookups hand out the shared ring records (read
// only) and copies of the styles (the caller may change them freely).
//
// A RingRecord's member defaults are the ring builder's defaults, so a
// default-constructed record (one "without keys") builds the plain jade
// band; the empty record that a failed lookup returns is told apart by its
// empty id.
#include <QColor>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector3D>

struct RingRecord {
    QString id;
    QString name;
    QString subtitle;
    QString finger = QStringLiteral("thumb");  // "thumb", "index", "middle", "ring"
    QString shape = QStringLiteral("band");    // "archer_thumb", "ginkgo_leaf", "astrolabe_signet", "band"
    QColor color = QColor(0x2a, 0x8c, 0x6c);
    QColor accent = QColor(0xe8, 0xc8, 0x70);
    double metallic = 0.12;
    double roughness = 0.18;
    double clearcoat = 0.85;
    bool is_jade = true;
    bool has_crest = false;

    bool is_empty() const { return id.isEmpty(); }
};

struct HandStyleRecord {
    QString base_gender = QStringLiteral("male");
    QVector3D scale_mul = QVector3D(1, 1, 1);
    QString sleeve_style;
    QColor sleeve_primary;
    QColor sleeve_trim;
    double sleeve_sheer = 0;
    double sleeve_brocade = 0;
    QString hand_surface;
    QColor hand_albedo;
    QColor hand_sss;
    double hand_sss_strength = 0;
    double hand_roughness = 0.5;
    QString default_ring_id = QStringLiteral("none");
    QString wrist_prop_id = QStringLiteral("none");
    // Filled by get_character_config: the ring actually worn, or "none".
    QString resolved_ring_id = QStringLiteral("none");

    bool is_female() const { return base_gender == QLatin1String("female"); }
};

class HandStyleConfig {
public:
    static const QMap<QString, RingRecord> RINGS;
    // The rings the collector's shelf offers, in its order.
    static const QStringList BOGU_RING_ORDER;
    static const QMap<QString, HandStyleRecord> CHARACTER_PRESETS;
    static const HandStyleRecord FALLBACK_MALE;
    static const HandStyleRecord FALLBACK_FEMALE;

    // A copy of the character's style (an unknown id gets the female
    // fallback when fallback_gender is "female", else the male one) with
    // resolved_ring_id set: the override when it is non-empty, not
    // "character_default" and a catalogue ring, else the style's own ring.
    static HandStyleRecord get_character_config(const QString& char_id, const QString& ring_override_id = {},
                                                const QString& fallback_gender = QStringLiteral("male"));
    // The catalogue's shared record, or an empty record (empty id) for an id
    // the catalogue lacks ("none" and "" included).
    static const RingRecord& get_ring_def(const QString& ring_id);
};

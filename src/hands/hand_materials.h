#pragma once
// The materials of a hand avatar's parts: sleeve cloth and skin (our custom
// shaders), the ring's jade body (a shaded custom material: Qt's principled
// material has no back light or rim), gold, gems and beads. Each call makes
// a new material owned by `owner`. A missing shader file gives a plain
// principled material in the part's colour.
#include <QColor>
#include <QObject>
#include <QString>

#include "hand_style_config.h"

class HandMaterials {
public:
    static const QString SLEEVE_SHADER;  // "shaders/hand_sleeve_dissolve"
    static const QString SKIN_SHADER;    // "shaders/hand_skin_sss"
    static const QString JADE_SHADER;    // "shaders/hand_jade_body"

    // Whether a shader's declaration (<path>.qml) is in the resources.
    static bool shader_exists(const QString& path);

    static QObject* sleeve(const HandStyleRecord& style, bool world_dissolve, double opacity, QObject* owner);
    static QObject* gauze(const HandStyleRecord& style, bool world_dissolve, double opacity, QObject* owner);
    static QObject* skin(const HandStyleRecord& style, bool world_dissolve, double opacity, QObject* owner);

    static QObject* ring_body(const RingRecord& r, QObject* owner);
    static QObject* ring_stone(const RingRecord& r, const QColor& albedo, QObject* owner);
    static QObject* gold(const QColor& albedo, double metallic, double roughness, double clearcoat, QObject* owner);
    static QObject* gem(const QColor& albedo, double roughness, double clearcoat, double emission, QObject* owner);
    static QObject* pearl(const QColor& albedo, QObject* owner);
    static QObject* rosewood(QObject* owner);
    static QObject* bead_jade(QObject* owner);
    static QObject* matte(const QColor& albedo, double roughness, QObject* owner);
    // Unshaded and additive: an effect's glow, colour at alpha plus the
    // emission times energy (property glow_color holds the alpha). Without
    // the shader, an unlit screen-blended stand-in.
    static const QString GLOW_SHADER;  // "shaders/table_glow", shared with the table's effects
    static QObject* glow(const QColor& color, double alpha, const QColor& emission, double energy, QObject* owner);
    // Unshaded, alpha-blended: the contact shadow (texture may be null).
    static QObject* contact_shadow(QObject* texture, QObject* owner);
};

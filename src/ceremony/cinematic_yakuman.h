#pragma once
// CinematicYakuman: the cinematic of a big-hand win, built in one call on
// the director's stage overlay and the table's cinematic stage. Static, no
// state. Its staging arrives with the cinematic scenes; until then the call
// builds nothing and answers the cinematic's length, so the director's
// timing of a big hand is already the real one.
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

#include "tile.h"

class CeremonyTable;
class QQuickItem;
class Tween;

struct CinematicResult {
    // The cinematic's length in seconds; unset when it could not say.
    std::optional<double> total_sec;
    // The tweens started on the overlay pieces and stage props, for the
    // director to kill at a skip or the job's end.
    QList<QPointer<Tween>> tweens;
};

class CinematicYakuman {
public:
    CinematicYakuman() = delete;

    // Full form: clamp(5.05 x m, 2.2, 5.75) s; reduced form: 2.2 s at any
    // speed. table may be null (no 3D part then).
    static CinematicResult stage_3d_cinematic(const QString& theme_key, CeremonyTable* table,
                                              QQuickItem* overlay_root, const QString& winner_name,
                                              const QString& char_id, const TileList& winning_hand,
                                              const QString& gold_kind, double speed_multiplier, bool reduced);
};

#include "cinematic_yakuman.h"

#include "ceremony_timing.h"

CinematicResult CinematicYakuman::stage_3d_cinematic(const QString&, CeremonyTable*, QQuickItem*, const QString&,
                                                     const QString&, const TileList&, const QString&,
                                                     double speed_multiplier, bool reduced) {
    CinematicResult r;
    r.total_sec = CeremonyTiming::cinematic_sec(speed_multiplier, reduced);
    return r;
}

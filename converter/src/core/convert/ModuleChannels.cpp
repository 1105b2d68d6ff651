/*
 * Integer and floating conversions between a module's volume and tick scales and the tracker's,
 * used while cells are translated.
 */
#include "core/convert/ModuleChannels.h"

#include <algorithm>
#include <cmath>

namespace m2quom {

namespace {

constexpr int kTrackerUnityVolume = 128;
constexpr int kTrackerMostSubticks = 15;

} // namespace

// Scales 0..64 to 0..128 with integer division and clamps anything outside. 32 gives 64, and 1
// gives 2.
int trackerLevel(int volume) {
    return kTrackerUnityVolume * std::clamp(volume, 0, kModuleFullVolume) / kModuleFullVolume;
}

double slideTicksPerSubtick(int rowSpeed, int rowDelay, int rowSubdiv) {
    // Speed 6 with no delay gives 5 module ticks over 5 subticks, which is 1.0. A pattern delay of
    // 1 doubles the ticks, giving 2.0. A row with nothing to slide gives 1.0.
    const int moduleTicks = std::max(rowSpeed - 1, 0) * (1 + std::max(rowDelay, 0));
    const int trackerSubticks = std::clamp(rowSubdiv, 1, kTrackerMostSubticks) - 1;
    return trackerSubticks > 0 && moduleTicks > 0 ? static_cast<double>(moduleTicks) / trackerSubticks : 1.0;
}

int trackerSubtick(const ModulePlay& play, int tick) {
    // Ticks are only rescaled past speed 15 and strictly inside the row. Speed 30 with subdivision
    // 15 puts tick 10 on subtick 5, and the result is never below 1.
    if (play.rowSpeed <= kTrackerMostSubticks || tick <= 0 || tick >= play.rowSpeed)
        return tick;
    return std::max(1, static_cast<int>(std::lround(static_cast<double>(tick) * play.rowSubdiv / play.rowSpeed)));
}

double volumeSlideData(int perTick, double ticksPerSubtick) {
    // Doubles the per-tick step for the 128 scale, then multiplies by the ticks each subtick
    // stands for.
    return perTick * (double{kTrackerUnityVolume} / kModuleFullVolume) * ticksPerSubtick;
}

} // namespace m2quom

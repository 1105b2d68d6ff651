/*
 * Converts between a connection's integer amp, where 16384 is unity, and the decibel slider's
 * position, and moves the slider and the pan by mouse drags, clamping each result to its range.
 */
#include "core/machines/ConnectionLevelLaws.h"

#include <graph/MachineConnection.h>
#include <osc/LevelConversions.h>

#include <algorithm>

namespace {

constexpr double SliderUnitsPerDb = 204.8;
constexpr double SliderFloorDb = -80.0;
// Positions below this are silence.
constexpr double SliderSilence = 16320.0;

}  // namespace

double AmpToSlider(int amp)
{
    if (amp <= 0)
        return SliderBottom;
    const double dB = AmpToDB(amp / 16384.0);
    if (dB < SliderFloorDb)
        return SliderBottom;
    // The distance above the floor is truncated: -6 dB gives 16384 - int(74 * 204.8) = 16384 -
    // 15155 = 1229.
    return SliderBottom - static_cast<int>((dB - SliderFloorDb) * SliderUnitsPerDb);
}

int SliderToAmp(double position)
{
    // The multiplier is -1/204.8, so position 1229 asks DBToAmp for about -6 dB.
    if (position > SliderSilence)
        return 0;
    // Capped so that no position far above unity overflows the conversion.
    const double amp = std::min(DBToAmp(position * -0.0048828125) * 16384.0, 1.0e9);
    return std::max(static_cast<int>(amp), 0);
}

double DraggedSlider(double position, int dy)
{
    return std::clamp(position + static_cast<double>(AmpDragStep) * dy, 0.0, SliderBottom);
}

int DraggedPan(int pan, int dx) { return std::clamp(pan + PanDragStep * dx, 0, ConnectionPanRight); }

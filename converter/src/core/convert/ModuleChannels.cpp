#include "core/convert/ModuleChannels.h"

#include <algorithm>
#include <cmath>

namespace m2quom {

namespace {

constexpr int kTrackerHighestVolume = 254;
constexpr int kTrackerUnityVolume = 128;
constexpr int kTrackerMostSubticks = 15;

// The tracker plays a MOD sample's C-4, Amiga period 428, at the sample's
// 8287 Hz: its period there is its clock 14317456 over that rate.
constexpr double kTrackerPeriodsPerModPeriod = 14317456.0 / (8287.0 * 428.0);

int dataByte(double value) { return static_cast<int>(std::clamp(std::lround(value), 0L, 255L)); }

} // namespace

int trackerLevel(int volume, int sampleVolume) {
    volume = std::clamp(volume, 0, kModuleFullVolume);
    // A wave of volume 0 is silent at any volume byte.
    if (sampleVolume <= 0)
        return kTrackerUnityVolume;
    const long level = std::lround(double{kTrackerUnityVolume} * volume / std::min(sampleVolume, kModuleFullVolume));
    return static_cast<int>(std::min<long>(level, kTrackerHighestVolume));
}

double slideTicksPerSubtick(int rowSpeed, int rowDelay) {
    const int moduleTicks = std::max(rowSpeed - 1, 0) * (1 + std::max(rowDelay, 0));
    const int trackerSubticks = std::clamp(rowSpeed, 1, kTrackerMostSubticks) - 1;
    return trackerSubticks > 0 && moduleTicks > 0 ? static_cast<double>(moduleTicks) / trackerSubticks : 1.0;
}

int volumeSlideData(int perTick, int sampleVolume, double ticksPerSubtick) {
    if (sampleVolume <= 0)
        return 0;
    const double scale = double{kTrackerUnityVolume} / std::min(sampleVolume, kModuleFullVolume);
    return dataByte(perTick * scale * ticksPerSubtick);
}

double xmTrackerPeriod(int note, int relativeNote, int finetune) {
    return 1712.0 * std::exp2(-(note + relativeNote - 49) / 12.0 - finetune / 1536.0);
}

int pitchSlideData(PitchTable table, int parameter, SlideWay way, double trackerPeriod, double ticksPerSubtick) {
    double periodsPerTick = 0.0;
    switch (table) {
    case PitchTable::ModAmiga:
        periodsPerTick = parameter * kTrackerPeriodsPerModPeriod;
        break;
    case PitchTable::XmAmiga:
        periodsPerTick = 4.0 * parameter;
        break;
    case PitchTable::XmLinear: {
        // The tracker slides in periods: the semitones are turned into
        // periods at the pitch the slide starts from.
        const double ratio = std::exp2(parameter / 16.0 / 12.0);
        periodsPerTick = way == SlideWay::PeriodUp     ? trackerPeriod * (ratio - 1.0)
                         : way == SlideWay::PeriodDown ? trackerPeriod * (1.0 - 1.0 / ratio)
                                                       : trackerPeriod * (ratio - 1.0 / ratio) / 2.0;
        break;
    }
    }
    return dataByte(4.0 * periodsPerTick * ticksPerSubtick);
}

} // namespace m2quom

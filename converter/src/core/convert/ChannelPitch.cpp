#include "core/convert/ChannelPitch.h"

#include "core/convert/TrackerCodes.h"

#include <algorithm>
#include <cmath>

namespace m2quom {

namespace {

// The tracker plays a MOD sample's C-4, Amiga period 428, at the sample's
// 8287 Hz: its period there is its clock 14317456 over that rate.
constexpr double kTrackerPeriodsPerModPeriod = 14317456.0 / (8287.0 * 428.0);
// The tracker's C-4 at 8363 Hz, the period an XM's Amiga table gives it.
constexpr double kTrackerC4 = 1712.0;
// The highest pitch the tracker slides up to.
constexpr double kTrackerLowestPeriod = 907.0 / 128.0;

// The module's pitch limits in its own units: a MOD's Amiga periods stop
// at B-3 and C-1 of its three octaves, an XM's at the ends of its range.
double lowestUnit(const PitchScale& s) { return s.table == PitchTable::ModAmiga ? 113.0 : 1.0; }
double highestUnit(const PitchScale& s) { return s.table == PitchTable::ModAmiga ? 856.0 : 31999.0; }

double modulePitchOf(const PitchScale& s, int note) {
    switch (s.table) {
    case PitchTable::ModAmiga:
        return note;
    case PitchTable::XmAmiga:
        return kTrackerC4 * std::exp2(-(note + s.transpose + s.relativeNote - 49) / 12.0 - s.finetune / 1536.0);
    case PitchTable::XmLinear:
        return 7680.0 - (note + s.transpose + s.relativeNote - 1) * 64.0 - s.finetune / 2.0;
    }
    return 0.0;
}

double trackerPeriodOf(const PitchScale& s, double module) {
    switch (s.table) {
    case PitchTable::ModAmiga:
        return module * kTrackerPeriodsPerModPeriod * std::exp2(-s.transpose / 12.0);
    case PitchTable::XmAmiga:
        return module;
    case PitchTable::XmLinear:
        return kTrackerC4 * std::exp2((module - 4608.0) / 768.0);
    }
    return 0.0;
}

// Tracker periods a module unit near that pitch, as the slides have always
// been scaled: the linear table has no such constant.
double trackerUnitsPerModuleUnit(PitchTable table) {
    return table == PitchTable::ModAmiga ? kTrackerPeriodsPerModPeriod : 1.0;
}

double toward(double from, double to, double by) { return from < to ? std::min(from + by, to) : std::max(from - by, to); }

} // namespace

int slide_step(PitchTable table, int parameter) { return table == PitchTable::ModAmiga ? parameter : 4 * parameter; }

void start_note(ChannelPitch& p, const PitchScale& s, int note) {
    p.module = modulePitchOf(s, note);
    p.tracker = p.trackerNote = trackerPeriodOf(s, p.module);
    p.scaled = true;
}

void aim_at(ChannelPitch& p, const PitchScale& s, int note) {
    p.target = modulePitchOf(s, note);
    p.trackerTarget = trackerPeriodOf(s, p.target);
}

void vibrato_returns(ChannelPitch& p) {
    if (p.trackerNote > 0.0)
        p.tracker = p.trackerNote;
}

SlideData slide_row(ChannelPitch& p, const PitchScale& s, const RowSlide& r) {
    SlideData out;
    const double ticksPerSubtick =
        r.subticks > 0 && r.moduleTicks > 0 ? static_cast<double>(r.moduleTicks) / r.subticks : 1.0;
    const bool scalable = s.table != PitchTable::XmLinear;
    const double scaled = 4.0 * r.step * trackerUnitsPerModuleUnit(s.table) * ticksPerSubtick;
    auto byte = [&out](double value) {
        const long rounded = std::max(std::lround(value), 0L);
        out.capped = rounded > TrackerDataHighest;
        return static_cast<int>(std::min<long>(rounded, TrackerDataHighest));
    };
    // No pitch to slide from yet: the linear table's steps are taken at C-4.
    if (p.module <= 0.0) {
        if (scalable || r.subticks <= 0) {
            out.data = byte(scaled);
            return out;
        }
        start_note(p, s, 49);
    }
    // A tone portamento that neither has a note to go to moves nothing.
    if (r.way == SlideWay::Toward && (p.target <= 0.0 || p.trackerTarget <= 0.0)) {
        out.data = scalable ? byte(scaled) : 0;
        out.capped = false;
        return out;
    }

    // The module's pitch at the row's end, and the tick it reaches its
    // limit or target on.
    const double m0 = p.module;
    const double moved = static_cast<double>(r.step) * r.moduleTicks;
    double m1 = m0;
    bool limited = false;
    double reachTick = -1.0;
    switch (r.way) {
    case SlideWay::PeriodDown:
        m1 = m0 - moved;
        if (m0 >= lowestUnit(s) && m1 < lowestUnit(s)) {
            m1 = lowestUnit(s);
            limited = true;
        }
        break;
    case SlideWay::PeriodUp:
        m1 = m0 + moved;
        if (m0 <= highestUnit(s) && m1 > highestUnit(s)) {
            m1 = highestUnit(s);
            limited = true;
        }
        break;
    case SlideWay::Toward:
        m1 = toward(m0, p.target, moved);
        if (m1 == p.target && r.step > 0)
            reachTick = std::ceil(std::abs(p.target - m0) / r.step);
        break;
    }
    p.module = m1;
    if (p.tracker <= 0.0)
        p.tracker = trackerPeriodOf(s, m0);

    if (scalable && p.scaled && !limited && std::lround(scaled) <= TrackerDataHighest) {
        out.data = byte(scaled);
    } else if (r.subticks > 0) {
        p.scaled = false;
        // Tracker periods the voice must move the effect's way by the row's
        // end, or by the subtick the module reaches its target on.
        const double end = r.way == SlideWay::Toward ? p.trackerTarget : trackerPeriodOf(s, m1);
        const double at = r.way == SlideWay::Toward && m1 != p.target ? trackerPeriodOf(s, m1) : end;
        const bool down = r.way == SlideWay::PeriodDown || (r.way == SlideWay::Toward && p.tracker > end);
        const double need = down ? p.tracker - at : at - p.tracker;
        double over = r.subticks;
        if (reachTick > 0.0)
            over = std::clamp(reachTick / ticksPerSubtick, 1.0, static_cast<double>(r.subticks));
        if (need > 0.0) {
            // A target is never overshot: the tracker stops at it.
            out.data = byte(reachTick > 0.0 ? std::ceil(4.0 * need / over) : 4.0 * need / over);
            out.noteNearer = out.capped && reachTick > 0.0;
        }
    }

    // Where the tracker's voice is at the row's end.
    const double step = out.data / 4.0 * std::max(r.subticks, 0);
    switch (r.way) {
    case SlideWay::PeriodDown:
        p.tracker = std::max(std::min(p.tracker, kTrackerLowestPeriod), p.tracker - step);
        break;
    case SlideWay::PeriodUp:
        p.tracker += step;
        break;
    case SlideWay::Toward:
        if (p.trackerTarget > 0.0)
            p.tracker = toward(p.tracker, p.trackerTarget, step);
        break;
    }
    return out;
}

} // namespace m2quom

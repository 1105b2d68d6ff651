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

// The tracker's voice after a slide of `step` of its periods: its slide up
// stops at its highest pitch, its tone portamento at the target.
void moveTracker(ChannelPitch& p, SlideWay way, double step) {
    switch (way) {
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
}

// The tracker's vibrato: half a sine in 32 steps, 64 positions a cycle.
constexpr int kTrackerVibratoSine[32] = {0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212,
                                         224, 235, 244, 250, 253, 255, 253, 250, 244, 235, 224,
                                         212, 197, 180, 161, 141, 120, 97,  74,  49,  24};
constexpr int kTrackerVibratoDepthUnits = 64;
constexpr int kTrackerVibratoHighest = 15;
// A MOD swings by S x depth / 128 of its periods, an XM by / 32 of its units.
int moduleVibratoDepthUnits(const PitchScale& s) { return s.table == PitchTable::ModAmiga ? 128 : 32; }

// A pitch this near a note is played by the note; nearer than this to
// where the voice is needs no slide.
constexpr double kNoteSemitones = 1.0 / 8.0;
constexpr double kSameSemitones = 1.0 / 16.0;

double semitonesBetween(double periodA, double periodB) { return std::abs(12.0 * std::log2(periodA / periodB)); }

// A MOD's notes: the tracker plays each semitone of the table that starts
// at period 1712.
constexpr double kModTableTop = 1712.0;
constexpr int kModTableNotes = 60;
constexpr int kXmNotes = 96;

// The module's pitch of the channel, or its C-4 where it has none yet.
double modulePitchOrC4(const ChannelPitch& p, const PitchScale& s) {
    return p.module > 0.0 ? p.module : modulePitchOf(s, s.table == PitchTable::ModAmiga ? 428 : 49);
}

} // namespace

int slide_step(PitchTable table, int parameter) { return table == PitchTable::ModAmiga ? parameter : 4 * parameter; }

void start_note(ChannelPitch& p, const PitchScale& s, int note) {
    p.module = modulePitchOf(s, note);
    p.tracker = p.trackerNote = trackerPeriodOf(s, p.module);
    p.scaled = true;
    p.trackerVibrato = 0;
}

void aim_at(ChannelPitch& p, const PitchScale& s, int note) {
    p.target = modulePitchOf(s, note);
    p.trackerTarget = trackerPeriodOf(s, p.target);
}

int vibrato_data(const ChannelPitch& p, const PitchScale& s, int parameter, const RowSlide& r) {
    const int x = (parameter >> 4) & 0x0F, y = parameter & 0x0F;
    const int calls = std::max(r.subticks, 0) + 1;
    // A row of one tick moves no module vibrato.
    auto fit = [](int given, double wanted) {
        if (given == 0 || wanted <= 0.0)
            return 0;
        return static_cast<int>(std::clamp(std::lround(wanted), 1L, static_cast<long>(kTrackerVibratoHighest)));
    };
    const int speed = fit(x, static_cast<double>(x) * std::max(r.moduleTicks, 0) / calls);
    // Tracker periods a module unit around the pitch.
    const double m = modulePitchOrC4(p, s);
    const double units = std::abs(trackerPeriodOf(s, m + 0.5) - trackerPeriodOf(s, m - 0.5));
    const int depth = fit(y, static_cast<double>(y) * kTrackerVibratoDepthUnits / moduleVibratoDepthUnits(s) * units);
    return std::min(speed << 4 | depth, TrackerDataHighest);
}

bool vibrato_centred(const ChannelPitch& p, const PitchScale& s) {
    if (p.module <= 0.0 || p.trackerNote <= 0.0)
        return true;
    return semitonesBetween(trackerPeriodOf(s, p.module), p.trackerNote) <= kNoteSemitones;
}

int note_at_module_pitch(const ChannelPitch& p, const PitchScale& s) {
    if (p.module <= 0.0)
        return 0;
    if (s.table == PitchTable::ModAmiga) {
        const long i = std::lround(12.0 * std::log2(kModTableTop / p.module));
        if (i < 0 || i >= kModTableNotes)
            return 0;
        // The table's own periods lie at or below a semitone's exact period
        // and above the next one's: the exact period names the note.
        const double period = kModTableTop * std::exp2(-static_cast<double>(i) / 12.0);
        return semitonesBetween(period, p.module) <= kNoteSemitones ? static_cast<int>(std::lround(period)) : 0;
    }
    int best = 0;
    double nearest = kNoteSemitones;
    for (int n = 1; n <= kXmNotes; ++n) {
        const double at = semitonesBetween(trackerPeriodOf(s, modulePitchOf(s, n)), trackerPeriodOf(s, p.module));
        if (at <= nearest) {
            nearest = at;
            best = n;
        }
    }
    return best;
}

void restart_at(ChannelPitch& p, const PitchScale& s, int note) {
    const double module = p.module;
    start_note(p, s, note);
    if (module > 0.0)
        p.module = module;
}

void vibrato_row(ChannelPitch& p, int data, int calls) {
    if (p.trackerNote <= 0.0 || calls <= 0)
        return;
    const int speed = data >> 4, depth = data & 0x0F;
    const int last = (p.trackerVibrato + speed * (calls - 1)) & 63;
    const double offset = kTrackerVibratoSine[last & 31] * depth / static_cast<double>(kTrackerVibratoDepthUnits);
    p.tracker = (last & 32) != 0 ? p.trackerNote - offset : p.trackerNote + offset;
    p.trackerVibrato = (p.trackerVibrato + speed * calls) & 63;
    if (offset != 0.0)
        p.scaled = false;
}

SlideData catch_up(ChannelPitch& p, const PitchScale& s, int subticks, SlideWay& way) {
    SlideData out;
    if (p.scaled || p.module <= 0.0 || p.tracker <= 0.0 || subticks <= 0)
        return out;
    const double at = trackerPeriodOf(s, p.module);
    if (semitonesBetween(p.tracker, at) <= kSameSemitones)
        return out;
    // At a tone portamento's note the tracker's own tone portamento stops
    // there exactly.
    const bool atTarget = p.target > 0.0 && p.module == p.target && p.trackerTarget > 0.0 &&
                          semitonesBetween(p.trackerTarget, at) <= kSameSemitones;
    way = atTarget ? SlideWay::Toward : p.tracker > at ? SlideWay::PeriodDown : SlideWay::PeriodUp;
    const double need = std::abs(p.tracker - at);
    const double wanted = 4.0 * need / subticks;
    const long rounded = std::lround(atTarget ? std::ceil(wanted) : wanted);
    out.capped = rounded > TrackerDataHighest;
    out.data = static_cast<int>(std::clamp(rounded, 0L, static_cast<long>(TrackerDataHighest)));
    moveTracker(p, way, out.data / 4.0 * subticks);
    return out;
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
    moveTracker(p, r.way, out.data / 4.0 * std::max(r.subticks, 0));
    return out;
}

} // namespace m2quom

// The time of a MIDI file's ticks by its tempo events.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace m2quom {

// Microseconds per quarter note of a file that sets no tempo: 120 beats per minute.
constexpr long kMidiDefaultTempo = 500000;

// Time from the start of the file at each tick, by its tempo events. Time is
// counted in ticks times microseconds per quarter note (or in ticks for an
// SMPTE division), sums that stay exact in a long double, so that a note on
// a row's boundary lands on that row and not one before.
class MidiTempoMap {
public:
    void clear() { events_.clear(); }
    void add(long tick, long tempo) { events_.push_back({tick, tempo, 0.0L}); }

    // False for a division that gives no time: 0, or an SMPTE one without frames.
    bool build(int division) {
        smpte_ = (division & 0x8000) != 0;
        if (smpte_) {
            const int fps = -static_cast<std::int8_t>(division >> 8);
            const int perFrame = division & 0xFF;
            if (fps <= 0 || perFrame == 0)
                return false;
            unitsPerMinute_ = (fps == 29 ? 29.97L : fps) * perFrame * 60.0L;
        } else if (division == 0) {
            return false;
        } else {
            unitsPerMinute_ = division * 60000000.0L;
        }
        std::stable_sort(events_.begin(), events_.end(),
                         [](const Change& a, const Change& b) { return a.tick < b.tick; });
        changes_.assign(1, Change{0, kMidiDefaultTempo, 0.0L});
        for (const Change& e : events_) {
            if (e.tick == 0)
                changes_.front().tempo = e.tempo;
            else
                changes_.push_back(Change{e.tick, e.tempo, units(e.tick)});
        }
        return true;
    }

    // The tempo the file starts with.
    long firstTempo() const { return changes_.front().tempo; }

    long double units(long tick) const {
        if (smpte_)
            return tick;
        auto next = std::upper_bound(changes_.begin(), changes_.end(), tick,
                                     [](long t, const Change& ch) { return t < ch.tick; });
        const Change& ch = *(next - 1);
        return ch.units + static_cast<long double>(tick - ch.tick) * ch.tempo;
    }
    long double unitsPerMinute() const { return unitsPerMinute_; }
    double minutes(long tick) const { return static_cast<double>(units(tick) / unitsPerMinute_); }

private:
    struct Change {
        long tick;
        long tempo;
        long double units;
    };
    std::vector<Change> events_;
    std::vector<Change> changes_{Change{0, kMidiDefaultTempo, 0.0L}};
    bool smpte_ = false;
    long double unitsPerMinute_ = 120 * 60000000.0L;
};

} // namespace m2quom

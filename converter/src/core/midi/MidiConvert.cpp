/*
 * Converts a standard MIDI file into the converter's song model by reading the same bytes three
 * times. convertMidiBytes runs a measuring reading; afterMeasure then sizes the song and runs an
 * additional reading for voices; setUpModel follows, and a storing reading writes the cells. Last
 * it loads the instrument files and writes the song. MidiConverter receives every event through
 * the MidiHooks callbacks of mfread and keeps state between readings: the tracks and their
 * polyphony, each track's machine, the tempo map, the first and last note times and the voices in
 * use. rowAt and place turn a note's tick into a pattern, a row and an optional note delay, and
 * each note-on takes a free voice, which is one track of that MIDI track's machine.
 */
#include "core/midi/MidiConvert.h"

#include "core/convert/InstrumentFiles.h"
#include "core/convert/LogSwitch.h"
#include "core/convert/ModelSetUp.h"
#include "core/convert/ModuleReader.h"
#include "core/convert/PatternCells.h"
#include "core/convert/SongWriter.h"
#include "core/convert/TrackerCodes.h"
#include "core/midi/MidiEventListing.h"
#include "core/midi/MidiFileReader.h"
#include "core/midi/MidiTempoMap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace m2quom {

namespace {

// Voices a track may use beyond its polyphony so that notes need not share a row.
constexpr int kExtraVoices = 32;
// Rows a beat, used by rowAt: at 120 beats a minute, one minute of the file is 480 rows before
// scale and shift.
constexpr int kRowsPerBeat = 4;
// Channel 10 counted from 1, as the log shows channels. Its notes go to instrument 1 and never
// mark a channel as playing.
constexpr int kDrumChannel = 9;
// Programs 0 to 127. Only this many sampleMap entries are reset and scanned.
constexpr int kPrograms = 128;
// Rows of a MIDI song have Subdiv 15: a note delay counts 15 steps a row.
constexpr int kDelaySteps = 15;

// The three readings, always in this order: Measure, then Voices from inside afterMeasure, then
// Store.
enum class Stage { Measure, Voices, Store };

struct MidiTrack {
    // Most notes sounding at once while measuring. After the additional reading it also includes
    // the voices added.
    int polyphony = 0;
    // Voices beyond polyphony that the current reading needed; reset at each track start.
    int added = 0;
    // Machines are numbered from 1, in the order in which tracks with notes end while measuring.
    int machine = 0; // 0: no notes
};

// One tracker track of the current machine. The same list serves each MIDI track in turn and is
// cleared at the track's start.
struct Voice {
    int key = -1; // -1: free
    int channel = -1;
    long position = -1; // row (pattern * rows + row) of its last note-on or note-off
};

// Where a note event lands.
struct Place {
    int pattern = 0;
    int row = 0;
    int delay = 0;
    // Absolute row, pattern * rows_ + row, the scale Voice::position is compared on.
    long index = 0;
};

class MidiConverter final : public MidiEventListing {
public:
    MidiConverter(Conversion& c, InputBytes& in) : MidiEventListing(c.ctx.log), c_(c), in_(in) {}

    // One reading of the file.
    void read(Stage stage) {
        // Each reading starts from byte 0 with the same settings, so every reading sees the same
        // events in the same order.
        stage_ = stage;
        c_.pitchMode = 3;
        c_.moduleName.clear();
        in_.seek(0);
        // Only the measuring reading rebuilds the tempo map and the program-to-instrument numbers;
        // the later readings use what it left.
        if (stage == Stage::Measure) {
            tempoMap_.clear();
            if (c_.options.dopchange) {
                c_.instrumentsUsed = 0;
                std::fill(c_.sampleMap.begin(), c_.sampleMap.begin() + kPrograms, 0);
            }
        }
        // Events are listed only in the storing reading and only with dolist set, so the listing
        // appears once.
        LogSwitch listing(log_);
        listing.set(stage == Stage::Store && c_.options.dolist);
        mfread(*this, log_);
    }

    // Between the first reading and the last: the song's size, its machines
    // and instruments, and the voices each track needs.
    void afterMeasure() {
        // Machine 0 is the master, so the count is one more than the tracks with notes.
        c_.machineCount = 1 + machinesFound_;
        if (!tempoMap_.build(division_))
            c_.fatal("Badly formed MIDI file: a division of " + std::to_string(division_) + " gives no time");
        // Quarter notes a minute from the first tempo, times midi_res: 500000 microseconds a
        // quarter with midi_res 1.0 gives 120. The result is at least 1, since rowAt multiplies by
        // it.
        c_.initialBpm = std::max(1, static_cast<int>(c_.options.midi_res * static_cast<int>(60000000 / tempoMap_.firstTempo())));
        // With do_firstnote0 and no note found, firstNoteTime_ still holds the -1 set in header.
        // It becomes 0, so rowAt counts from tick 0.
        if (c_.options.do_firstnote0 && firstNoteTime_ < 0)
            log_.printf("\nWrong starttime of first note, setting to zero");
        firstNoteTime_ = std::max(firstNoteTime_, 0L);

        // The song's length in rows runs up to the last note event and fixes the pattern count
        // before any note is placed.
        const long double rows = rowAt(lastNoteTime_);
        const double length = tempoMap_.minutes(lastNoteTime_);
        double patterns = fitPatterns(rows, length);
        log_.printf("\nSonglength: %d patterns ( %.0f:%02.0f min with midi_res=%f)", static_cast<int>(patterns),
                    std::floor(length), std::floor((length - std::floor(length)) * 60), c_.options.midi_res);
        if (c_.options.do_firstnote0) {
            const double first = tempoMap_.minutes(firstNoteTime_);
            log_.printf("\nFirst note starts at time %.0f:%02.0f min", std::floor(first),
                        std::floor((first - std::floor(first)) * 60));
        }
        log_.printf("\n%d Machines (with Master)", c_.machineCount);
        for (int k = 1; k < c_.machineCount; ++k)
            log_.printf("\n     Machine %2d: polyphonie: %2d", k, trackOfMachine(k).polyphony);
        logFit(static_cast<int>(patterns), length);
        c_.patternCount = c_.songLength = static_cast<int>(patterns);
        // Uses the programs and playing channels gathered while measuring.
        setUpInstruments();

        log_.printf("\n");
        log_.printf("\nAdditional pass (get number of additional channels):\n");
        // The additional reading lets each track use 32 voices beyond its polyphony. header sizes
        // voices_ with this value, and it stays set for the storing reading too.
        extraVoices_ = kExtraVoices;
        suppressed_ = shortNotes_ = 0;
        // In this reading trackEnd adds to each track's polyphony the voices its notes needed so
        // that no two share a row.
        read(Stage::Voices);
        for (int k = 1; k < c_.machineCount; ++k) {
            const MidiTrack& t = trackOfMachine(k);
            log_.printf("\n     Machine %2d:(%2d channels added) --> polyphonie: %2d", k, t.added, t.polyphony);
        }
        if (suppressed_ != 0)
            log_.printf("\nThere are %3d suppressed notes ( >%d additional channels) (increase midi_res!)", suppressed_,
                        kExtraVoices);
        if (shortNotes_ != 0)
            log_.printf("\nThere are %3d notes shorter than a row (increase midi_res!)", shortNotes_);
        log_.printf("\n");
        // Both counters start from zero again for the storing reading.
        suppressed_ = shortNotes_ = 0;

        // Each machine gets as many tracks as its MIDI track's polyphony, added voices included;
        // machine 0 gets none.
        c_.machineTracks.assign(static_cast<std::size_t>(c_.machineCount), 0);
        for (int k = 1; k < c_.machineCount; ++k)
            c_.machineTracks[static_cast<std::size_t>(k)] = trackOfMachine(k).polyphony;
        // The budget needs the final polyphonies, so it comes only after the additional reading.
        keepWithinBudget(rows, length);
        // Every pattern gets rows_ rows, which fitPatterns may have raised above blines.
        c_.patterns.assign(static_cast<std::size_t>(c_.patternCount), ConvPattern{rows_, rows_, 0});
    }

    // The pattern count for the whole file at the chosen rows a pattern;
    // a file that would need more patterns than a song holds gets longer
    // patterns, and only one that even the longest cannot hold is cut.
    double fitPatterns(long double rows, double minutes) {
        rows_ = c_.options.blines;
        lengthened_ = false;
        cut_ = false;
        keptMinutes_ = -1.0;
        // Patterns for a given number of rows a pattern: whole patterns plus one, capped at 1e7
        // before the cast, and at least 1. For example, 1000 rows at 64 gives trunc(15.625 + 1) =
        // 16.
        auto patternsOf = [&](long double per) {
            const double n = static_cast<double>(std::trunc(std::min(rows / per + 1, 1e7L)));
            return n >= 1 ? n : 1.0;
        };
        double patterns = patternsOf(rows_);
        if (patterns <= kMaxConvPatterns)
            return patterns;
        // The longest pattern allowed both by the pattern row limit and by the song row limit
        // shared over the most patterns.
        const long longest = std::min<long>(kMaxPatternRows, kMaxSongRows / kMaxConvPatterns);
        // Fewest rows a pattern with which all rows fit in kMaxConvPatterns patterns.
        const long double needed = std::floor(rows / kMaxConvPatterns) + 1;
        if (needed <= longest) {
            rows_ = static_cast<int>(needed);
            lengthened_ = true;
            return patternsOf(rows_);
        }
        rows_ = static_cast<int>(longest);
        // Minutes of the file that the longest patterns hold; the factor is capped at 1 for the
        // case where they hold it all.
        keptMinutes_ = minutes * std::min(1.0, static_cast<double>(kMaxConvPatterns * longest / rows));
        return kMaxConvPatterns;
    }

    // A song of many voices over a very long file would make a model larger
    // than the converter holds: it keeps the patterns that fit and says what
    // it cut.
    void keepWithinBudget(long double rows, double minutes) {
        // A row of the model is counted at 5 bytes, plus 4 for each machine besides the master,
        // plus 5 a voice and 2 a machine. One machine of 4 voices gives 5 + 4 + 20 + 2 = 31.
        std::size_t perRow = 5 + 4 * static_cast<std::size_t>(c_.machineCount - 1);
        for (int k = 1; k < c_.machineCount; ++k)
            perRow += 5 * static_cast<std::size_t>(trackOfMachine(k).polyphony) + 2;
        // Patterns that fit in midiModelBytes at this cost, with rows_ rows a pattern.
        const std::size_t fit = c_.midiModelBytes / perRow / static_cast<std::size_t>(rows_);
        if (fit >= static_cast<std::size_t>(c_.patternCount))
            return;
        // At least one pattern is kept, even when not one fits.
        c_.patternCount = c_.songLength = static_cast<int>(std::max<std::size_t>(fit, 1));
        // With cut_ set, place drops notes past the last pattern instead of moving them into it.
        cut_ = true;
        // Minutes kept, in proportion to the rows the kept patterns cover.
        const double kept =
            minutes * std::min(1.0, static_cast<double>(c_.patternCount) * rows_ / static_cast<double>(rows));
        int km, ks, lm, ls;
        minutesAndSeconds(kept, km, ks);
        minutesAndSeconds(minutes - kept, lm, ls);
        log_.force = 1;
        log_.printf("\nThe song is cut to %d patterns, as many as the converter holds of its voices: %d:%02d min of "
                    "the file kept, %d:%02d min lost",
                    c_.patternCount, km, ks, lm, ls);
    }

    // Splits minutes into whole minutes and whole seconds: 2.75 gives 2 and 45.
    static void minutesAndSeconds(double m, int& whole, int& seconds) {
        whole = static_cast<int>(std::floor(m));
        seconds = static_cast<int>(std::floor((m - whole) * 60));
    }

    // What fitPatterns did to the chosen rows, said after the song's length.
    void logFit(int patterns, double minutes) {
        if (lengthened_) {
            log_.force = 1;
            log_.printf("\nPatterns lengthened to %d rows, so that the whole file fits in %d patterns", rows_,
                        patterns);
        }
        // keptMinutes_ stays -1 unless fitPatterns had to cut the song.
        if (keptMinutes_ < 0)
            return;
        int km, ks, lm, ls;
        minutesAndSeconds(keptMinutes_, km, ks);
        minutesAndSeconds(minutes - keptMinutes_, lm, ls);
        log_.force = 2;
        log_.printf("\nrestricted pattern number to %d", kMaxConvPatterns);
        log_.printf("\nThe song is cut: %d:%02d min of the file kept, %d:%02d min lost", km, ks, lm, ls);
    }

    // -1 tells the reader that the bytes are at an end.
    int getByte() override { return in_.remaining() > 0 ? in_.u8() : -1; }
    // A read error ends the conversion through fatal, which does not return.
    [[noreturn]] void error(const std::string& message) override { c_.fatal(message); }

    void header(int format, int tracks, int division) override {
        // In the measuring reading the header starts the track list afresh. In the later readings
        // it sizes the shared voices to the largest polyphony plus extraVoices_.
        if (stage_ == Stage::Measure) {
            division_ = division;
            if (c_.options.do_firstnote0)
                firstNoteTime_ = -1;
            // Tracks are added as their chunks come (trackStart): a header
            // may announce 65535 of them in a file that holds one.
            tracks_.clear();
        } else {
            // At least one voice, even when no track has notes.
            int most = 1;
            for (const MidiTrack& t : tracks_)
                if (t.machine != 0)
                    most = std::max(most, t.polyphony);
            log_.printf("notes_max=%d\n", most);
            voices_.assign(static_cast<std::size_t>(most + extraVoices_), Voice{});
        }
        // Track and machine counters restart at each header, because every reading walks the
        // tracks from the first.
        currentTrack_ = 0;
        machineCursor_ = 1;
        log_.printf("Header format=%d ntrks=%d division=%d  maxtime= %ld\n", format, tracks, division, lastNoteTime_);
    }

    void trackStart() override {
        // More track chunks than the header announced are read like the others.
        if (static_cast<std::size_t>(currentTrack_) >= tracks_.size())
            tracks_.resize(static_cast<std::size_t>(currentTrack_) + 1);
        // Later readings clear the voices this track may use and take its machine for the cells.
        // In the storing reading added is cleared, while polyphony already includes it.
        if (stage_ != Stage::Measure) {
            MidiTrack& t = track();
            for (int v = 0; v < voiceRange(); ++v)
                voices_[static_cast<std::size_t>(v)] = Voice{};
            t.added = 0;
            machineCursor_ = t.machine;
        }
        // Sounding notes are counted one track at a time.
        sounding_ = mostSounding_ = 0;
        log_.printf("%2d Track start\n", currentTrack_);
    }

    void trackEnd() override {
        MidiTrack& t = track();
        // A track without a note-on gets machine 0 and no tracks. The others take the next machine
        // number and are recorded in machineTracks_.
        if (stage_ == Stage::Measure) {
            t.polyphony = mostSounding_;
            if (mostSounding_ == 0) {
                t.machine = 0;
            } else {
                t.machine = ++machinesFound_;
                machineTracks_.resize(static_cast<std::size_t>(machinesFound_) + 1);
                machineTracks_[static_cast<std::size_t>(machinesFound_)] = currentTrack_;
            }
        } else if (stage_ == Stage::Voices) {
            // Polyphony grows by the voices this track needed, and the storing reading keeps that
            // total.
            t.polyphony += t.added;
        }
        log_.printf("%2d Track end (TrackPolyphonie %d, Machine %d)\n\n", currentTrack_, mostSounding_, t.machine);
        ++currentTrack_;
    }

    void noteOn(int channel, int key, int velocity) override {
        logTime();
        note(channel, key, velocity);
    }
    void noteOff(int channel, int key, int velocity) override {
        logTime();
        log_.printf("Note off, chan=%d pitch=%d vol=%d\n-->", channel + 1, key, velocity);
        // A note-off goes through note with velocity 0, the same path a note-on with velocity 0
        // takes.
        note(channel, key, 0);
    }
    void programChange(int channel, int program) override {
        logTime();
        log_.printf("Program, chan=%d program=%d\n", channel + 1, program);
        if (!c_.options.dopchange)
            return;
        int& mapped = c_.sampleMap[static_cast<std::size_t>(program)];
        // Each program gets the next instrument number the first time it appears while measuring.
        // The channel's program is recorded only then, so the later readings use, for every note
        // of a channel, the last program it was given in the file.
        if (stage_ == Stage::Measure) {
            if (mapped == 0)
                mapped = ++c_.instrumentsUsed;
            channelProgram_[static_cast<std::size_t>(channel)] = program;
        }
        log_.printf(" mapped to %d", mapped);
    }
    void tempo(long microseconds) override {
        logTime();
        // A tempo of 0 would give no time at all.
        if (stage_ == Stage::Measure && microseconds > 0)
            tempoMap_.add(currentTime, microseconds);
        log_.printf("Tempo, microseconds-per-MIDI-quarter-note=%ld\n", microseconds);
    }
private:
    MidiTrack& track() { return tracks_[static_cast<std::size_t>(currentTrack_)]; }

    // Machine k's MIDI track, looked up through machineTracks_, which trackEnd fills while
    // measuring.
    const MidiTrack& trackOfMachine(int k) const {
        return tracks_[static_cast<std::size_t>(machineTracks_[static_cast<std::size_t>(k)])];
    }

    // The voices a note of the current track may take: in the additional
    // reading its polyphony and the extra voices, in the last one the tracks
    // of its machine.
    int voiceRange() {
        const MidiTrack& t = track();
        // Capped at the size of voices_, which header set from the largest polyphony.
        const int range = stage_ == Stage::Voices ? t.polyphony + extraVoices_ : t.polyphony;
        return std::min(range, static_cast<int>(voices_.size()));
    }

    // Rows from the song's start at a tick.
    long double rowAt(long tick) const {
        // Tempo map units since the first note are turned into minutes by unitsPerMinute, then
        // multiplied by beats a minute and rows a beat, scaled by midi_scale and moved by
        // midi_shift. At initialBpm 120 and scale 1, a tick one minute after the first note is 480
        // rows plus the shift.
        return (tempoMap_.units(tick) - tempoMap_.units(firstNoteTime_)) * c_.initialBpm * kRowsPerBeat *
                   c_.options.midi_scale / tempoMap_.unitsPerMinute() +
               c_.options.midi_shift;
    }

    std::optional<Place> place(long tick) {
        const long double r = rowAt(tick);
        // !(r >= 0) rejects NaN as well as rows before the song's start.
        if (!(r >= 0))
            return std::nullopt;
        const int rows = rows_;
        Place at;
        const long double pattern = std::floor(r / rows);
        // Past the last pattern, the event is dropped when the song is at its most patterns or was
        // cut. Otherwise it is logged and put in the last pattern.
        if (pattern >= c_.patternCount) {
            if (c_.patternCount >= kMaxConvPatterns || cut_)
                return std::nullopt;
            log_.force = 1;
            log_.printf("\nPosition error (%d=pat>=bpatts=%d)!!!!\n", static_cast<int>(std::min(pattern, 1e9L)),
                        c_.patternCount);
            at.pattern = c_.patternCount - 1;
        } else {
            at.pattern = static_cast<int>(pattern);
        }
        const long double whole = std::floor(r);
        const long double row = whole - static_cast<long double>(at.pattern) * rows;
        // Only an event clamped into the last pattern can fall outside it; it is logged and put on
        // row 0.
        if (row < 0 || row >= rows) {
            log_.force = 1;
            log_.printf("\nPosition error bline=%d (%d)!!!!\n", static_cast<int>(std::clamp(row, 0.0L, 1e9L)),
                        at.pattern);
            at.row = 0;
        } else {
            at.row = static_cast<int>(row);
        }
        // With note delays, the fraction of a row left over becomes 0 to 14 steps: r = 130.5 at 64
        // rows gives pattern 2, row 2, delay 7 and index 130.
        if (c_.options.use_notedels)
            at.delay = static_cast<int>((r - whole) * kDelaySteps);
        at.index = static_cast<long>(at.pattern) * rows + at.row;
        return at;
    }

    int instrumentOf(int channel, int velocity) {
        // Without dopchange the instrument is the channel counted from 1. With it, drums get
        // instrument 1 and other channels their program's mapped number plus 1.
        if (!c_.options.dopchange)
            return channel + 1;
        if (channel == kDrumChannel) {
            // Only a note-on marks that the song has drum notes.
            if (velocity > 0)
                c_.drumNotes = true;
            return 1;
        }
        return c_.sampleMap[static_cast<std::size_t>(channelProgram_[static_cast<std::size_t>(channel)])] + 1;
    }

    void cell(const Place& at, int voice, int note, int instrument, int volume) {
        // Sets the conversion's cursor before put_pattern_cell writes at it. A delay above 0 adds
        // the note delay effect with its steps.
        const bool delayed = at.delay > 0;
        c_.curMachine = machineCursor_;
        c_.curPattern = at.pattern;
        c_.curRow = at.row;
        c_.curTrack = voice;
        put_pattern_cell(c_, static_cast<std::uint8_t>(note), static_cast<std::uint8_t>(instrument),
                         static_cast<std::uint8_t>(volume), delayed ? TrackerEffectNoteDelay : TrackerEffectNone,
                         static_cast<std::uint8_t>(delayed ? at.delay : 0));
    }

    void note(int channel, int key, int velocity) {
        const long t = currentTime;
        // Measuring only gathers times, playing channels and polyphony; nothing is placed.
        if (stage_ == Stage::Measure) {
            if (c_.options.do_firstnote0)
                firstNoteTime_ = firstNoteTime_ < 0 ? t : std::min(firstNoteTime_, t);
            lastNoteTime_ = std::max(lastNoteTime_, t);
            if (velocity > 0 && channel != kDrumChannel)
                channelPlays_[static_cast<std::size_t>(channel)] = true;
            count(velocity > 0);
            return;
        }
        const std::optional<Place> at = place(t);
        // An event that lands nowhere is still counted, so sounding_ stays balanced.
        if (!at) {
            count(velocity > 0);
            return;
        }
        const int instrument = instrumentOf(channel, velocity);
        // Marks the pattern as used by this machine, but only for a machine the model holds.
        if (stage_ == Stage::Store && machineCursor_ >= 1 && machineCursor_ < static_cast<int>(c_.machines.size()))
            c_.machines[static_cast<std::size_t>(machineCursor_)].used[static_cast<std::size_t>(at->pattern)] = 1;
        if (velocity == 0)
            endNote(channel, key, instrument, *at);
        else
            startNote(channel, key, velocity, instrument, *at);
    }

    void count(bool on) {
        if (on) {
            ++sounding_;
            mostSounding_ = std::max(mostSounding_, sounding_);
        } else if (sounding_ > 0) {
            --sounding_;
        }
    }

    void endNote(int channel, int key, int instrument, Place at) {
        count(false);
        const int range = voiceRange();
        int v = 0;
        // The note to end is the voice holding this key on this channel. A note-off that finds
        // none logs an error and writes nothing.
        while (v < range && !(voices_[static_cast<std::size_t>(v)].key == key &&
                              voices_[static_cast<std::size_t>(v)].channel == channel))
            ++v;
        if (v == range) {
            log_.force = 1;
            log_.printf("\nOffNote error!!!\n");
            return;
        }
        Voice& voice = voices_[static_cast<std::size_t>(v)];
        // When the note began on this same row, its end moves to the next row index: at 64 rows,
        // index 127 becomes 128, which is pattern 2, row 0.
        if (voice.position == at.index) {
            ++shortNotes_;
            log_.printf("\nNote off in same Row (%d,%d,%d)!", at.pattern, at.row, v);
            // The note keeps its row and ends at the start of the next one,
            // so that it is heard.
            at.index += 1;
            at.pattern = static_cast<int>(at.index / rows_);
            at.row = static_cast<int>(at.index % rows_);
            at.delay = 0;
        }
        // The next row can fall past the last pattern, and then no cell is written.
        if (stage_ == Stage::Store && at.pattern < c_.patternCount)
            cell(at, v, TrackerNoteOff, instrument, TrackerVolumeNone);
        voice.key = -1;
        voice.channel = -1;
        // The freed voice remembers its row, so startNote does not reuse it on that row.
        voice.position = at.index;
    }

    void startNote(int channel, int key, int velocity, int instrument, const Place& at) {
        count(true);
        const int range = voiceRange();
        // No voice is available for a track whose polyphony is 0 in the storing reading.
        if (range <= 0)
            return;
        int v = 0;
        // Takes the first voice that is free and whose last event was on an earlier row.
        while (v < range && !(voices_[static_cast<std::size_t>(v)].key < 0 &&
                              voices_[static_cast<std::size_t>(v)].position < at.index))
            ++v;
        // When no voice qualifies, the last voice is taken over and the note is counted as
        // suppressed.
        if (v == range) {
            v = range - 1;
            ++suppressed_;
            log_.force = 1;
            log_.printf("OnNote error!!!\n");
        }
        MidiTrack& t = track();
        // In the additional reading, added grows to cover the highest voice used.
        if (stage_ == Stage::Voices && v >= t.polyphony + t.added) {
            t.added = v - t.polyphony + 1;
            log_.printf("\nTrack: %d  with polyphonie: %d added %d Channels\n", currentTrack_, t.polyphony, t.added);
        }
        if (stage_ == Stage::Store)
            cell(at, v, pitch_to_note(key, 3, c_.options.transpo), instrument, velocity * 2);
        voices_[static_cast<std::size_t>(v)] = Voice{key, channel, at.index};
        log_.printf("Note on, chan=%d pitch=%d vol=%d :(%d,%d,%d) poly: %d\n", channel + 1, key, velocity, at.pattern,
                    at.row, v, sounding_);
    }

    // One instrument per channel (16, channel 10 among them), or one per
    // program with the drums first. A channel that plays notes without a
    // program change plays program 0.
    void setUpInstruments() {
        if (!c_.options.dopchange) {
            c_.instrumentsUsed = c_.instrumentCount = 16;
            c_.instruments.assign(16, ConvInstrument{});
            return;
        }
        // A channel that played without a program change has program 0 in channelProgram_, so
        // program 0 gets a number.
        for (int ch = 0; ch < 16; ++ch) {
            int& mapped = c_.sampleMap[static_cast<std::size_t>(channelProgram_[static_cast<std::size_t>(ch)])];
            if (channelPlays_[static_cast<std::size_t>(ch)] && mapped == 0)
                mapped = ++c_.instrumentsUsed;
        }
        // Counts one record beyond the mapped numbers, which start at 1. The loop below sets
        // waveNumber only on records 1 and up.
        c_.instrumentsUsed += 1;
        c_.instrumentCount = c_.instrumentsUsed;
        c_.instruments.assign(static_cast<std::size_t>(c_.instrumentCount), ConvInstrument{});
        for (int p = 0; p < kPrograms; ++p) {
            const int mapped = c_.sampleMap[static_cast<std::size_t>(p)];
            // Record m's waveNumber is the program mapped to m.
            if (mapped > 0 && mapped < c_.instrumentCount)
                c_.instruments[static_cast<std::size_t>(mapped)].waveNumber = p;
        }
    }

    Conversion& c_;
    InputBytes& in_;
    Stage stage_ = Stage::Measure;
    MidiTempoMap tempoMap_;
    int division_ = 120;
    // Rows a pattern: the chosen ones, or more for a long file.
    int rows_ = 64;
    bool lengthened_ = false;
    bool cut_ = false; // the song ends before the file: later notes are dropped
    double keptMinutes_ = -1.0; // a file cut short: the time it keeps
    int currentTrack_ = 0;
    int machinesFound_ = 0;
    // Machine of the track being read; its cells go to this machine.
    int machineCursor_ = 1;
    int sounding_ = 0, mostSounding_ = 0;
    int shortNotes_ = 0, suppressed_ = 0;
    // 0 until afterMeasure sets kExtraVoices for the later readings.
    int extraVoices_ = 0;
    // firstNoteTime_ is -1 while do_firstnote0 is set and no note has been found.
    long firstNoteTime_ = 0, lastNoteTime_ = 0;
    // Each channel's program as last set while measuring; 0 if it never got one.
    std::array<int, 16> channelProgram_{};
    std::array<bool, 16> channelPlays_{};
    std::vector<MidiTrack> tracks_;
    std::vector<int> machineTracks_{0}; // machine -> MIDI track
    // Shared by all tracks in turn and sized in header.
    std::vector<Voice> voices_;
};

} // namespace

std::vector<std::uint8_t> convertMidiBytes(Conversion& c, std::span<const std::uint8_t> bytes) {
    RunLog& log = c.ctx.log;
    c.midi = c.midiRead = true;
    c.inputName.clear(); // the song's comment names the MIDI file as its source
    chooseGenerator(c);
    c.noWaveSection = c.options.dowave == 1;
    resetOrders(c);
    InputBytes in(bytes);
    MidiConverter midi(c, in);
    // Pass 0 measures, then runs afterMeasure, which includes the additional reading, and the
    // model set-up. Pass 1 stores. Cancellation is checked before each pass.
    for (c.pass = 0; c.pass < 2; ++c.pass) {
        c.ctx.cancel.check();
        log.force = 1;
        log.printf(c.pass == 0 ? "\nFirst pass:\n" : "\nSecond pass:\n");
        midi.read(c.pass == 0 ? Stage::Measure : Stage::Store);
        if (c.pass == 0) {
            midi.afterMeasure();
            setUpModel(c);
        }
    }
    // songLength is taken from patternCount, which keepWithinBudget may have lowered, before
    // instruments are loaded and the song is written.
    c.pass = 1;
    c.songLength = c.patternCount;
    load_instrument_files(c, nullptr);
    return write_song(c);
}

} // namespace m2quom

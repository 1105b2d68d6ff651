// What each input gives to each section of a merge's output: input I's
// records transformed (scaled, blown up, repeated, retuned, cloned), input
// II's renumbered after input I's with its master left out.
#include "core/song/SongMergeInput.h"

#include "core/convert/MachineEntry.h"
#include "core/song/SongFormat.h"
#include "core/song/SongRecordWriter.h"

#include <algorithm>

namespace m2quom {

namespace {

// The studio loads no sequence event at or past this position.
constexpr std::uint64_t kSequencePositions = std::uint64_t{1} << 20;
// Input II's comment follows input I's after this line.
const std::string kCommentSeparator = "\n\r" + std::string(41, '-') + "\n\r";

// Where the clone sits in the machine view.
constexpr float kCloneX = 0.9f;
constexpr float kCloneY = -0.9f;
constexpr std::uint8_t kCloneSubdiv = 6;

} // namespace

// Input I's clone choice is checked first. Then this input's machines are written, either raw or
// one by one, and after the last input the clone's own entry follows. out_.machines counts every
// entry written and is held to the u16 limit.
void InputTaker::take(MachineSection& s) {
    RunLog& log = ctx_.log;
    RecordBytes bytes(out_.mach);
    // The source is checked even when no clone kind is chosen, because take(PatternSection)
    // transposes the source's notes by sourceTranspose whether or not a clone is made.
    if (input_ == 1 && plan().cloneSource > 0) {
        // Only a generator of the song can be the source.
        const int source = plan().cloneSource;
        // Without a walked section there is no machine table to look the source up in, so no
        // source can be accepted.
        if (!s.walked || source >= s.count || reader_.machines[static_cast<std::size_t>(source)].type != 1)
            log.fatal("No generator choosen, reselect source machine");
        if (plan().clone()) {
            const MachineCatalogEntry& clone = ctx_.catalog.require(plan().cloneKind, log);
            if (clone.type != 1)
                log.fatal("Clone Machine is no generator!");
            // The clone gets as many tracks as its source has in "MACH". The count is kept until
            // the clone's entry is written after the last input.
            out_.cloneTracks = s.machines[static_cast<std::size_t>(source)].tracks;
            if (out_.cloneTracks > clone.maxTracks)
                log.fatal(clone.libraryName + " allows only " + std::to_string(clone.maxTracks) +
                          " tracks, the source has " + std::to_string(out_.cloneTracks));
        }
    }
    if (!s.walked) {
        bytes.bytes(s.raw);
        // A raw input II was read with its master entry passed over, so it adds one machine fewer
        // than its count. For example, 5 machines add 4, and a count of 0 adds none rather than
        // minus one.
        out_.machines += input_ == 1 ? s.count : std::max(s.count - 1, 0);
    } else {
        // Input II's first machine is left out below, so it has to be the master, or a real
        // machine would be lost.
        if (input_ == 2 && !s.machines.empty() && s.machines[0].type != 0)
            log.fatal("The first machine of the song is not its master");
        const bool scale = input_ == 1 ? ctx_.options().do_mscale1 != 0 : ctx_.options().do_mscale2 != 0;
        for (std::size_t k = input_ == 2 ? 1 : 0; k < s.machines.size(); ++k) {
            MachineRecord& m = s.machines[k];
            // Each input's machines take one half of the view.
            if (scale && input_ == 1) {
                m.x = (m.x - 1.0f) / 2.0f;
                m.y = (m.y - 1.0f) / 2.0f;
            } else if (scale) {
                m.x = (m.x + 1.0f) / 2.0f;
                m.y = (m.y + 1.0f) / 2.0f;
            }
            // Only input I's master has its tempo changed, and only when its state row reaches the
            // ticks byte that blowUpFirstTempo reads and writes.
            if (input_ == 1 && k == 0 && plan().blowUp > 1 && m.state.size() > kMasterTicksOffset)
                blowUpFirstTempo(m.state);
            bytes.machine(m);
            ++out_.machines;
        }
    }
    if (last_ && plan().clone()) {
        const MachineCatalogEntry& clone = ctx_.catalog.entries()[static_cast<std::size_t>(plan().cloneKind)];
        bytes.bytes(write_machine_entry(clone, plan().cloneKind, out_.cloneTracks, kCloneX, kCloneY,
                                        "Clone " + clone.shortName, kCloneSubdiv));
        // The clone is numbered after every machine written so far. take(SequenceSection) points
        // the copies of the source's tracks at this number.
        out_.cloneMachine = out_.machines++;
    }
    checkU16(log, static_cast<std::size_t>(out_.machines), "machines");
}

void InputTaker::take(std::vector<ConnectionRecord>& connections) {
    RecordBytes bytes(out_.conn);
    // Each record is taken by value, so renumbering leaves the reader's vector unchanged.
    for (ConnectionRecord c : connections) {
        if (input_ == 2) {
            // Input II's master is gone, and with it what fed it.
            if (c.destination == 0)
                continue;
            c.source = static_cast<std::uint16_t>(shifted(c.source));
            c.destination = static_cast<std::uint16_t>(shifted(c.destination));
        }
        bytes.connection(c);
        ++out_.connections;
    }
    checkU16(ctx_.log, static_cast<std::size_t>(out_.connections), "connections");
}

void InputTaker::take(std::vector<WaveHeaderRecord>& headers) {
    RecordBytes bytes(out_.wavt);
    for (std::size_t i = 0; i < headers.size(); ++i) {
        WaveHeaderRecord& w = headers[i];
        // tuneLayer is 1-based. A value of 0 or less gives a huge index, which the tuneLayer >= 1
        // test below keeps from being used.
        const std::size_t layer = static_cast<std::size_t>(plan().tuneLayer - 1);
        // tuneWave counts headers by their order in this input's "WAVT", starting from 1, not by
        // slot. It is tested for every input taken.
        if (static_cast<int>(i + 1) == plan().tuneWave && plan().tuneLayer >= 1 && layer < w.layerRates.size()) {
            const std::size_t at = w.layerRates[layer];
            // The rate is written as a little-endian u32 at the layer's rate offset: 44100 is
            // 0xAC44 and goes in as 44 AC 00 00.
            for (int b = 0; b < 4; ++b)
                w.bytes[at + static_cast<std::size_t>(b)] =
                    static_cast<std::uint8_t>(static_cast<std::uint32_t>(plan().tuneRate) >> (8 * b));
        }
        bytes.u16(static_cast<std::uint16_t>(input_ == 2 ? w.slot + out_.waveShift : w.slot));
        bytes.bytes(w.bytes);
        ++out_.waveHeaders;
    }
    checkU16(ctx_.log, static_cast<std::size_t>(out_.waveHeaders), "waves");
}

// The master's own tempo, factor times as fast: past the master's range as
// a pair of BPM and ticks a beat.
void InputTaker::blowUpFirstTempo(std::vector<std::uint8_t>& state) {
    std::uint8_t* word = state.data() + kMasterTempoOffset;
    const int bpm = word[0] | word[1] << 8;
    const int ticks = state[kMasterTicksOffset];
    // The ticks per beat are kept before any change, even when the tempo is left alone, since
    // blowUp hands them to blowUpPattern for every pattern.
    out_.ticksPerBeat = ticks;
    if (bpm == 0xFFFF)
        return;
    const MasterTempo tempo = blownTempo(bpm, ticks, plan().blowUp);
    word[0] = static_cast<std::uint8_t>(tempo.bpm);
    word[1] = static_cast<std::uint8_t>(tempo.bpm >> 8);
    state[kMasterTicksOffset] = static_cast<std::uint8_t>(tempo.ticksPerBeat);
    // blownTempo marks a tempo it cannot reach with kept false. The run goes on, and only the log
    // shows it.
    if (!tempo.kept)
        logTempoNotKept(ctx_.log, tempo);
}

void InputTaker::blowUp(PatternRecord& p, int tracks, const RowShape& shape) {
    if (plan().blowUp <= 1)
        return;
    // Rows are a u16 in the file, so the product is formed in 64 bits. For example, 64 rows blown
    // up 2000 times give 128000, which is past 0xFFFF and ends the run.
    if (std::uint64_t{p.rows} * static_cast<std::uint64_t>(plan().blowUp) > 0xFFFF)
        ctx_.log.fatal("Pattern too long after blow-up (" + std::to_string(p.rows) + " rows times " +
                       std::to_string(plan().blowUp) + ")");
    RowShape withTicks = shape;
    withTicks.ticksPerBeat = out_.ticksPerBeat;
    // blowUpPattern returns how many tempo rows could not keep their pace. These are summed over
    // all patterns, and the last one is kept in lastNotKept.
    out_.tempoRowsNotKept += blowUpPattern(p, tracks, plan().blowUp, withTicks, &out_.lastNotKept);
}

void InputTaker::take(PatternSection& s) {
    RecordBytes bytes(out_.patt);
    if (!s.walked) {
        bytes.bytes(s.raw);
    } else {
        // Input II starts at 1, leaving out its master's block just as its master's entry was left
        // out.
        for (std::size_t k = input_ == 2 ? 1 : 0; k < s.machines.size(); ++k) {
            MachinePatterns& block = s.machines[k];
            const MachineCatalogEntry& entry = entryOf(k);
            const int tracks = block.tracks;
            if (input_ == 1) {
                const bool source = static_cast<int>(k) == plan().cloneSource;
                // The clone's patterns are made from the source's patterns before the loop below
                // transposes and blows them up, so the clone starts from the notes as read.
                if (source && plan().clone()) {
                    const MachineCatalogEntry& clone =
                        ctx_.catalog.entries()[static_cast<std::size_t>(plan().cloneKind)];
                    // This holds the clone to the track count of the source's "PATT" block, which
                    // may differ from the count in its "MACH" entry that was checked earlier.
                    if (tracks > clone.maxTracks)
                        ctx_.log.fatal(clone.libraryName + " allows only " + std::to_string(clone.maxTracks) +
                                       " tracks, the source has " + std::to_string(tracks));
                    CloneSpec spec;
                    spec.source = &entry;
                    spec.sourceIsTracker = reader_.machines[k].catalogIndex == kCatalogTracker;
                    spec.clone = &clone;
                    spec.cloneIsTracker = plan().cloneKind == kCatalogTracker;
                    spec.transpose = ctx_.options().clone_trans;
                    spec.wave = ctx_.options().clone_wave;
                    // The clone's block is held until the last input so that it follows every
                    // other block, matching the place of its entry in "MACH".
                    out_.clonePatterns.tracks = block.tracks;
                    for (const PatternRecord& p : block.patterns) {
                        PatternRecord made = clonePattern(p, tracks, spec);
                        // The clone keeps pace with the song it plays in.
                        blowUp(made, tracks, rowShapeOf(clone, false));
                        out_.clonePatterns.patterns.push_back(std::move(made));
                    }
                }
                const RowShape shape = rowShapeOf(entry, k == 0 && entry.type == 0);
                for (PatternRecord& p : block.patterns) {
                    if (source)
                        transposeNotes(p, tracks, entry, plan().sourceTranspose);
                    blowUp(p, tracks, shape);
                }
            } else {
                const bool tracker = reader_.machines[k].catalogIndex == kCatalogTracker;
                for (PatternRecord& p : block.patterns) {
                    for (InputColumnRecord& column : p.inputs)
                        column.source = static_cast<std::uint16_t>(shifted(column.source));
                    // With do_mishift2, the wave numbers in input II's tracker patterns move by
                    // waveShift, as its wave slots do.
                    if (tracker && ctx_.options().do_mishift2)
                        shiftWaves(p, tracks, entry, out_.waveShift);
                }
            }
            bytes.patterns(block);
        }
    }
    if (last_ && plan().clone())
        bytes.patterns(out_.clonePatterns);
}

void InputTaker::take(SequenceSection& s) {
    RunLog& log = ctx_.log;
    const MergePlan& p = plan();
    // The song end and loop points are set once, from the first sequence taken. Later inputs only
    // add tracks.
    if (!out_.sequenceHead) {
        out_.sequenceHead = true;
        const std::uint64_t scale = input_ == 1 ? std::uint64_t(p.blowUp) * std::uint64_t(p.repeat) : 1;
        auto scaled = [&](std::uint32_t v) {
            // v is widened to 64 bits when multiplied by scale, so the product cannot wrap before
            // it is clamped to the largest u32.
            return static_cast<std::uint32_t>(std::min<std::uint64_t>(v * scale, 0xFFFFFFFFu));
        };
        out_.songEnd = scaled(s.songEnd);
        out_.loopStart = scaled(s.loopStart);
        out_.loopEnd = scaled(s.loopEnd);
        // One pass is the song end blown up but not repeated: 256 with blowUp 2 gives 512.
        out_.passLength = std::uint64_t{s.songEnd} * static_cast<std::uint64_t>(p.blowUp);
    }
    RecordBytes bytes(out_.sequ);
    for (SequenceTrackRecord& track : s.tracks) {
        if (input_ == 2) {
            if (track.machine == 0)
                continue;
            track.machine = static_cast<std::uint16_t>(shifted(track.machine));
        } else if ((p.blowUp > 1 || p.repeat > 1) &&
                   !blowUpAndRepeat(track, p.blowUp, p.repeat, out_.passLength, kSequencePositions)) {
            log.fatal("The sequence is too long after blow-up and repeat: its positions would pass " +
                      std::to_string(kSequencePositions - 1));
        }
        bytes.track(track);
        ++out_.tracks;
        // The clone plays what its source plays.
        if (input_ == 1 && p.clone() && track.machine == p.cloneSource) {
            SequenceTrackRecord copy = track;
            copy.machine = static_cast<std::uint16_t>(out_.cloneMachine);
            bytes.track(copy);
            ++out_.tracks;
        }
    }
    checkU16(log, static_cast<std::size_t>(out_.tracks), "sequence tracks");
}

void InputTaker::takeInfo(std::string& text) {
    out_.blah.insert(out_.blah.end(), text.begin(), text.end());
    if (input_ == 1 && !last_)
        out_.blah.insert(out_.blah.end(), kCommentSeparator.begin(), kCommentSeparator.end());
}

void InputTaker::takeWave(const WaveDataHead& head, SongSource& source) {
    std::vector<std::uint8_t> start;
    RecordBytes bytes(start);
    bytes.u16(static_cast<std::uint16_t>(input_ == 2 ? head.slot + out_.waveShift : head.slot));
    bytes.u8(head.kind);
    bytes.u32(head.bytes);
    // The reader hands over the source instead of skipping the entry, so its bytes must be
    // consumed here even without a wave sink. Otherwise the next head would be read from wave
    // data.
    if (!waves_) {
        source.skip(head.bytes);
        return;
    }
    putBytes(*waves_, start);
    source.copyTo(*waves_, head.bytes);
}

} // namespace m2quom

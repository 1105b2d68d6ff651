// What goes into a merge's output, input by input: the plan from the run's
// settings, the sections being made, and the taker that adds one input's
// part of each section as the song reader hands it over. Used by the merge
// alone.
#pragma once

#include "core/ByteIO.h"
#include "core/MasterTempo.h"
#include "core/song/SongMerge.h"
#include "core/song/SongTransforms.h"

#include <cstdint>
#include <string>
#include <vector>

namespace m2quom {

// Ends the run when count does not fit the u16 a song file keeps it in.
inline void checkU16(RunLog& log, std::size_t count, const char* what) {
    if (count > 0xFFFF)
        log.fatal(std::string("The song would have more ") + what + " than a song file can hold");
}

inline void putBytes(ByteSink& out, const std::vector<std::uint8_t>& bytes) {
    if (!bytes.empty())
        out.write_bytes(bytes.data(), bytes.size());
}

// The settings of the run as the merge uses them.
struct MergePlan {
    int blowUp = 1;
    int repeat = 1;
    int cloneSource = 0; // machine of input I, 0 none
    int cloneKind = 0;   // catalogue entry of the clone, 0 no clone
    int sourceTranspose = 0;
    int tuneWave = 0;
    int tuneLayer = 1;
    int tuneRate = 44100;
    bool clone() const { return cloneSource > 0 && cloneKind > 0; }
};

struct SongMerge::Sections {
    MergePlan plan;
    int machineShift = 0;
    int waveShift = 0;

    std::vector<std::uint8_t> mach, conn, wavt, patt, sequ, blah;
    int machines = 0, connections = 0, waveHeaders = 0, tracks = 0;
    bool sequenceHead = false;
    std::uint32_t songEnd = 0, loopStart = 0, loopEnd = 0;
    std::uint64_t passLength = 0; // song end of one pass, after blow-up
    int cloneMachine = -1;
    int cloneTracks = 0;
    MachinePatterns clonePatterns;
    // The master's ticks a beat before the blow-up; tempo rows the blown-up
    // song cannot keep the pace of, and the last of them.
    int ticksPerBeat = 4;
    int tempoRowsNotKept = 0;
    MasterTempo lastNotKept;

    int waveCount = 0;
    std::uint64_t waveBytes = kWaveCountBytes;
};

// Takes one input's sections into the output.
class InputTaker : public SectionTaker {
public:
    InputTaker(RunContext& ctx, SongMerge::Sections& out, const SongReader& reader, int input, bool last,
               ByteSink* waves)
        : ctx_(ctx), out_(out), reader_(reader), input_(input), last_(last), waves_(waves) {
        withoutMaster = input == 2;
    }

    void take(MachineSection& s) override;
    void take(std::vector<ConnectionRecord>& connections) override;
    void take(std::vector<WaveHeaderRecord>& headers) override;
    void take(PatternSection& s) override;
    void take(SequenceSection& s) override;
    void takeInfo(std::string& text) override;
    void takeWaveCount(int) override {}
    void takeWave(const WaveDataHead& head, SongSource& source) override;

private:
    const MergePlan& plan() const { return out_.plan; }
    const MachineCatalogEntry& entryOf(std::size_t machine) const {
        return ctx_.catalog.entries()[static_cast<std::size_t>(reader_.machines[machine].catalogIndex)];
    }
    int shifted(int machine) const { return input_ == 2 ? machine + out_.machineShift : machine; }
    void cloneEntry(const MachineSection& s);
    void blowUp(PatternRecord& p, int tracks, const RowShape& shape);
    void blowUpFirstTempo(std::vector<std::uint8_t>& state);

    RunContext& ctx_;
    SongMerge::Sections& out_;
    const SongReader& reader_;
    int input_;
    bool last_;
    ByteSink* waves_;
};

} // namespace m2quom

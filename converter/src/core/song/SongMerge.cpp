#include "core/song/SongMerge.h"

#include "core/ByteIO.h"
#include "core/convert/MachineEntry.h"
#include "core/song/SongRecordWriter.h"
#include "core/song/SongTransforms.h"

#include <algorithm>
#include <cstring>

namespace m2quom {

namespace {

constexpr int kMaxFactor = 256;
constexpr int kWaveSlots = 200;
// The studio loads no sequence event at or past this position.
constexpr std::uint64_t kSequencePositions = std::uint64_t{1} << 20;
// The studio plays at most this many beats per minute.
constexpr std::uint32_t kHeaderBytes = 8 + 31 * 12;
constexpr int kDotBytes = 100000;
// Input II's comment follows input I's after this line.
const std::string kCommentSeparator = "\n\r" + std::string(41, '-') + "\n\r";

// Where the clone sits in the machine view.
constexpr float kCloneX = 0.9f;
constexpr float kCloneY = -0.9f;
constexpr std::uint8_t kCloneSubdiv = 6;

// A factor that is on above 1.
int factorOf(int value) { return value > 1 ? value : 1; }

void checkU16(RunLog& log, std::size_t count, const char* what) {
    if (count > 0xFFFF)
        log.fatal(std::string("The song would have more ") + what + " than a song file can hold");
}

// Counts what goes through, drawing a progress dot every kDotBytes bytes.
class CountingSink : public ByteSink {
public:
    CountingSink(ByteSink& out, LogSink* dots) : out_(out), dots_(dots) {}
    void write_bytes(const void* data, std::size_t size) override {
        out_.write_bytes(data, size);
        const std::uint64_t before = written / kDotBytes;
        written += size;
        if (dots_)
            for (std::uint64_t d = before; d < written / kDotBytes; ++d)
                dots_->dot();
    }
    std::uint64_t written = 0;

private:
    ByteSink& out_;
    LogSink* dots_;
};

void putBytes(ByteSink& out, const std::vector<std::uint8_t>& bytes) {
    if (!bytes.empty())
        out.write_bytes(bytes.data(), bytes.size());
}

} // namespace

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
    std::uint64_t waveBytes = 2;
};

namespace {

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

void InputTaker::take(MachineSection& s) {
    RunLog& log = ctx_.log;
    RecordBytes bytes(out_.mach);
    if (input_ == 1 && plan().cloneSource > 0) {
        // Only a generator of the song can be the source.
        const int source = plan().cloneSource;
        if (!s.walked || source >= s.count || reader_.machines[static_cast<std::size_t>(source)].type != 1)
            log.fatal("No generator choosen, reselect source machine");
        if (plan().clone()) {
            const MachineCatalogEntry& clone = ctx_.catalog.require(plan().cloneKind, log);
            if (clone.type != 1)
                log.fatal("Clone Machine is no generator!");
            out_.cloneTracks = s.machines[static_cast<std::size_t>(source)].tracks;
            if (out_.cloneTracks > clone.maxTracks)
                log.fatal(clone.libraryName + " allows only " + std::to_string(clone.maxTracks) +
                          " tracks, the source has " + std::to_string(out_.cloneTracks));
        }
    }
    if (!s.walked) {
        bytes.bytes(s.raw);
        out_.machines += input_ == 1 ? s.count : std::max(s.count - 1, 0);
    } else {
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
        out_.cloneMachine = out_.machines++;
    }
    checkU16(log, static_cast<std::size_t>(out_.machines), "machines");
}

void InputTaker::take(std::vector<ConnectionRecord>& connections) {
    RecordBytes bytes(out_.conn);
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
        const std::size_t layer = static_cast<std::size_t>(plan().tuneLayer - 1);
        if (static_cast<int>(i + 1) == plan().tuneWave && plan().tuneLayer >= 1 && layer < w.layerRates.size()) {
            const std::size_t at = w.layerRates[layer];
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
    out_.ticksPerBeat = ticks;
    if (bpm == 0xFFFF)
        return;
    const MasterTempo tempo = blownTempo(bpm, ticks, plan().blowUp);
    word[0] = static_cast<std::uint8_t>(tempo.bpm);
    word[1] = static_cast<std::uint8_t>(tempo.bpm >> 8);
    state[kMasterTicksOffset] = static_cast<std::uint8_t>(tempo.ticksPerBeat);
    if (!tempo.kept)
        logTempoNotKept(ctx_.log, tempo);
}

void InputTaker::blowUp(PatternRecord& p, int tracks, const RowShape& shape) {
    if (plan().blowUp <= 1)
        return;
    if (std::uint64_t{p.rows} * static_cast<std::uint64_t>(plan().blowUp) > 0xFFFF)
        ctx_.log.fatal("Pattern too long after blow-up (" + std::to_string(p.rows) + " rows times " +
                       std::to_string(plan().blowUp) + ")");
    RowShape withTicks = shape;
    withTicks.ticksPerBeat = out_.ticksPerBeat;
    out_.tempoRowsNotKept += blowUpPattern(p, tracks, plan().blowUp, withTicks, &out_.lastNotKept);
}

void InputTaker::take(PatternSection& s) {
    RecordBytes bytes(out_.patt);
    if (!s.walked) {
        bytes.bytes(s.raw);
    } else {
        for (std::size_t k = input_ == 2 ? 1 : 0; k < s.machines.size(); ++k) {
            MachinePatterns& block = s.machines[k];
            const MachineCatalogEntry& entry = entryOf(k);
            const int tracks = block.tracks;
            if (input_ == 1) {
                const bool source = static_cast<int>(k) == plan().cloneSource;
                if (source && plan().clone()) {
                    const MachineCatalogEntry& clone =
                        ctx_.catalog.entries()[static_cast<std::size_t>(plan().cloneKind)];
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
    if (!out_.sequenceHead) {
        out_.sequenceHead = true;
        const std::uint64_t scale = input_ == 1 ? std::uint64_t(p.blowUp) * std::uint64_t(p.repeat) : 1;
        auto scaled = [&](std::uint32_t v) {
            return static_cast<std::uint32_t>(std::min<std::uint64_t>(v * scale, 0xFFFFFFFFu));
        };
        out_.songEnd = scaled(s.songEnd);
        out_.loopStart = scaled(s.loopStart);
        out_.loopEnd = scaled(s.loopEnd);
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
    if (!waves_) {
        source.skip(head.bytes);
        return;
    }
    putBytes(*waves_, start);
    source.copyTo(*waves_, head.bytes);
}

// Which sections of an input are walked with the catalogue.
bool walkedForFirst(const ConverterOptions& o, const MergePlan& p, int section) {
    const bool transforms = p.blowUp > 1 || p.cloneSource > 0 || p.repeat > 1;
    if (section == kSectionMach)
        return o.do_mscale1 || transforms;
    return (section == kSectionConn || section == kSectionPatt) && transforms;
}

bool walkedForSecond(const ConverterOptions& o, const SongReader& second, int section) {
    // Input II's input columns name their sources by number: whenever it
    // has a connection that does not go to its master they are renumbered.
    const bool linked = second.connectionCount > second.masterConnections;
    if (section == kSectionMach)
        return o.do_mscale2 || o.do_mishift2 || linked;
    return (section == kSectionConn || section == kSectionPatt) && (o.do_mishift2 || linked);
}

MergePlan planOf(RunContext& ctx) {
    RunLog& log = ctx.log;
    const RunSettings& s = ctx.settings;
    const ConverterOptions& o = ctx.options();
    MergePlan p;
    p.blowUp = factorOf(o.blow_up);
    p.repeat = factorOf(o.song_repeat);
    if (p.blowUp > kMaxFactor)
        log.fatal("Blow-up factor " + std::to_string(p.blowUp) + " is too large (at most 256)");
    if (p.repeat > kMaxFactor)
        log.fatal("Sequence repeat " + std::to_string(p.repeat) + " is too large (at most 256 times)");
    if (s.clone_source < 0)
        log.fatal("No generator choosen, reselect source machine");
    if (o.clone2 < 0 || o.clone2 > kCatalogLastAlternate)
        log.fatal("No such clone machine: " + std::to_string(o.clone2));
    p.cloneSource = s.clone_source;
    p.cloneKind = s.clone_source > 0 ? o.clone2 : 0;
    p.sourceTranspose = o.mtranspo;
    p.tuneWave = s.tune_wave;
    p.tuneLayer = s.tune_layer;
    p.tuneRate = s.tune_rate;
    if (p.tuneWave != 0 && p.tuneRate <= 0)
        log.fatal("Tune wave: the frequency must be above 0");
    return p;
}

} // namespace

SongMerge::SongMerge(RunContext& ctx, SongSource& first, std::string firstName, SongSource* second,
                     std::string secondName)
    : ctx_(ctx), firstName_(std::move(firstName)),
      secondName_(std::move(secondName)), first_(ctx, first), out_(std::make_unique<Sections>()) {
    if (second)
        second_ = std::make_unique<SongReader>(ctx, *second);
}

SongMerge::~SongMerge() = default;

void SongMerge::prepare() {
    RunLog& log = ctx_.log;
    const ConverterOptions& o = ctx_.options();
    Sections& out = *out_;
    out.plan = planOf(ctx_);

    log.on = 1;
    log.printf("\nReading first file: %s", firstName_.c_str());
    log.dotEvery = o.dolist ? 0 : 40;
    first_.read(0, false);
    if (second_) {
        log.on = 1;
        log.printf("\nReading second file: %s", secondName_.c_str());
        second_->read(0, false);
        if (first_.machineCount < 1)
            log.fatal("The first song has no master machine");
        out.machineShift = first_.machineCount - 1;
        out.waveShift = first_.waveSlots;
        // Input II's waves go after input I's, within the slots a song has.
        const int lastSlot = std::max(second_->waveSlots, second_->waveDataSlots) - 1;
        if (lastSlot >= 0 && lastSlot + out.waveShift >= kWaveSlots)
            log.fatal("The waves of both songs do not fit into one: the second song's wave " +
                      std::to_string(lastSlot + 1) + " would become wave " +
                      std::to_string(lastSlot + out.waveShift + 1) + ", past the last of 200");
        checkU16(log, static_cast<std::size_t>(first_.machineCount) + second_->machineCount + 1, "machines");
    }
    out.waveCount = first_.waveDataEntries + (second_ ? second_->waveDataEntries : 0);
    out.waveBytes = 2 + first_.waveDataBytes + (second_ ? second_->waveDataBytes : 0);
    checkU16(log, static_cast<std::size_t>(out.waveCount), "waves");
    if (out.waveBytes > 0xFFFFFFFFu - kHeaderBytes)
        log.fatal("The waves of both songs are more than a song file can hold");

    log.on = 1;
    log.dotEvery = o.dolist ? 0 : 200;
    log.printf(second_ ? "\nMerging files" : "\nTransforming file");
    for (int section = kSectionMach; section < kSectionWave; ++section) {
        InputTaker takeFirst(ctx_, out, first_, 1, !second_, nullptr);
        first_.read(section, walkedForFirst(o, out.plan, section), &takeFirst);
        if (second_) {
            InputTaker takeSecond(ctx_, out, *second_, 2, true, nullptr);
            second_->read(section, walkedForSecond(o, *second_, section), &takeSecond);
        }
    }
    // What the merge leaves for the user to do.
    log.on = 1;
    if (second_ && second_->masterConnections > 0)
        log.printf("\nThe second song's machines that fed its master are not connected: connect them");
    if (out.plan.clone())
        log.printf("\nThe clone is not connected: connect it");
    if (out.tempoRowsNotKept > 0) {
        logTempoNotKept(log, out.lastNotKept);
        log.force = 1;
        log.printf(" (%d tempo rows of the patterns)", out.tempoRowsNotKept);
    }
}

void SongMerge::write(ByteSink& sink, const std::string& outputName) {
    RunLog& log = ctx_.log;
    const ConverterOptions& o = ctx_.options();
    Sections& out = *out_;

    std::vector<std::uint8_t> bodies[kSectionCount];
    {
        RecordBytes mach(bodies[0]);
        mach.u16(static_cast<std::uint16_t>(out.machines));
        mach.bytes(out.mach);
        RecordBytes conn(bodies[1]);
        conn.u16(static_cast<std::uint16_t>(out.connections));
        conn.bytes(out.conn);
        RecordBytes wavt(bodies[2]);
        wavt.u16(static_cast<std::uint16_t>(out.waveHeaders));
        wavt.bytes(out.wavt);
        bodies[3] = std::move(out.patt);
        RecordBytes sequ(bodies[4]);
        sequ.u32(out.songEnd);
        sequ.u32(out.loopStart);
        sequ.u32(out.loopEnd);
        sequ.u16(static_cast<std::uint16_t>(out.tracks));
        sequ.bytes(out.sequ);
        RecordBytes blah(bodies[5]);
        blah.u32(static_cast<std::uint32_t>(out.blah.size()));
        blah.bytes(out.blah);
    }
    for (int i = 0; i < kSectionCount - 1; ++i)
        ctx_.memory.count(bodies[i].size());
    std::uint64_t lengths[kSectionCount];
    std::uint64_t total = 0;
    for (int i = 0; i < kSectionCount; ++i) {
        lengths[i] = i < kSectionCount - 1 ? bodies[i].size() : out.waveBytes;
        total += lengths[i];
    }
    if (total > 0xFFFFFFFFu - kHeaderBytes)
        log.fatal("The song is larger than a song file can hold");

    log.force = 1;
    log.printf("\nWriting output file: %s", outputName.c_str());
    log.on = o.dolist;
    CountingSink counted(sink, o.dolist ? nullptr : log.sink());
    std::vector<std::uint8_t> header;
    RecordBytes head(header);
    head.bytes(reinterpret_cast<const std::uint8_t*>("Quom"), 4);
    head.u32(kSectionCount);
    std::uint64_t position = 0;
    for (int i = 0; i < kSectionCount; ++i) {
        head.bytes(reinterpret_cast<const std::uint8_t*>(sectionId(i + 1)), 4);
        head.u32(static_cast<std::uint32_t>(position + kHeaderBytes));
        head.u32(static_cast<std::uint32_t>(lengths[i]));
        log.printf("\nsection: %d,pos: %x,len: %x\n", i + 1, static_cast<unsigned>(position),
                   static_cast<unsigned>(lengths[i]));
        position += lengths[i];
    }
    header.resize(kHeaderBytes, 0);
    putBytes(counted, header);
    for (int i = 0; i < kSectionCount - 1; ++i)
        putBytes(counted, bodies[i]);

    const std::uint64_t waveStart = counted.written;
    std::vector<std::uint8_t> count;
    RecordBytes(count).u16(static_cast<std::uint16_t>(out.waveCount));
    putBytes(counted, count);
    InputTaker takeFirst(ctx_, out, first_, 1, !second_, &counted);
    first_.read(kSectionWave, false, &takeFirst);
    if (second_) {
        InputTaker takeSecond(ctx_, out, *second_, 2, true, &counted);
        second_->read(kSectionWave, false, &takeSecond);
    }
    // The inputs were measured when they were listed: they must not have changed.
    if (counted.written - waveStart != out.waveBytes)
        log.fatal("An input song changed while it was merged");
    log.on = 1;
}

bool merge_songs(RunContext& ctx, const std::string& inputI, const std::string& inputII, const std::string& output) {
    RunLog& log = ctx.log;
    log.on = 1;
    log.dotEvery = 0;
    log.dotCount = 0;
    const std::unique_ptr<SongSource> first = SongSource::openFile(inputI, &ctx.cancel);
    if (!first) {
        log.printf("\n Could not open first Inputfile: %s", inputI.c_str());
        log.fatal(" could not open the first input");
    }
    std::unique_ptr<SongSource> second;
    const bool merging = !inputII.empty() && inputII.front() != ' ';
    if (merging) {
        second = SongSource::openFile(inputII, &ctx.cancel);
        if (!second) {
            log.printf("\n Could not open second Inputfile: %s", inputII.c_str());
            log.fatal(" could not open the second input");
        }
    }
    SongMerge merge(ctx, *first, inputI, second.get(), inputII);
    merge.prepare();

    ByteWriter file(output, &ctx.cancel);
    if (!file.isOpen()) {
        log.printf("\nCould not open outputfile: %s", output.c_str());
        if (const std::string why = file.reason(); !why.empty())
            log.printf("\n%s", why.c_str());
        log.fatal(" could not open the output");
    }
    struct FileSink : ByteSink {
        explicit FileSink(ByteWriter& w) : writer(w) {}
        void write_bytes(const void* data, std::size_t size) override { writer.write_bytes(data, size); }
        ByteWriter& writer;
    } sink(file);
    merge.write(sink, output);
    if (!file.keep())
        log.fatal("Could not write outputfile: " + output, file.reason());
    if (const std::string notice = file.notice(); !notice.empty()) {
        log.force = 1;
        log.printf("\n%s", notice.c_str());
    }
    log.printf(merging ? "\nMerging finished" : "\nTransformation finished");
    return merging;
}

std::vector<ListedMachine> list_generators(RunContext& ctx, const std::string& inputI) {
    RunLog& log = ctx.log;
    log.on = 1;
    const std::unique_ptr<SongSource> first = SongSource::openFile(inputI, &ctx.cancel);
    if (!first) {
        log.printf("\n Could not open first Inputfile: %s", inputI.c_str());
        log.fatal(" could not open the first input");
    }
    log.printf("\nReading first file: %s", inputI.c_str());
    log.dotEvery = ctx.options().dolist ? 0 : 40;
    SongReader reader(ctx, *first);
    reader.read(kSectionMach, true);
    std::vector<ListedMachine> listed;
    for (std::size_t k = 0; k < reader.machines.size(); ++k)
        listed.push_back({static_cast<int>(k), reader.machines[k].type, reader.machines[k].name});
    return listed;
}

void list_song_file(RunContext& ctx, const std::string& input) {
    const std::unique_ptr<SongSource> source = SongSource::openFile(input, &ctx.cancel);
    if (!source)
        ctx.log.fatal("Can't open inputfile");
    const bool walk = ctx.options().do_mscale1 && ctx.loadCatalog();
    SongReader reader(ctx, *source);
    reader.read(0, walk);
}

} // namespace m2quom

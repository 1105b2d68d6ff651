// The merge's order of work: the plan from the run's settings, both inputs
// listed and then read section by section into the output (what each input
// gives is in SongMergeInput.cpp), and the song written with its header.
#include "core/song/SongMerge.h"

#include "core/ByteIO.h"
#include "core/song/SongFormat.h"
#include "core/song/SongMergeInput.h"
#include "core/song/SongRecordWriter.h"

#include <algorithm>

namespace m2quom {

namespace {

// planOf refuses a blow-up or repeat factor above this, matching the "at most 256" in its
// messages.
constexpr int kMaxFactor = 256;
// The wave slots of one song: input II's highest slot, once shifted past input I's slots, must
// stay below this.
constexpr int kWaveSlots = 200;
// One progress dot is drawn for each full 100000 bytes written.
constexpr int kDotBytes = 100000;

// A factor that is on above 1.
int factorOf(int value) { return value > 1 ? value : 1; }

// Counts what goes through, drawing a progress dot every kDotBytes bytes.
class CountingSink : public ByteSink {
public:
    // With dots null, as when dolist is set, the bytes are only counted.
    CountingSink(ByteSink& out, LogSink* dots) : out_(out), dots_(dots) {}
    void write_bytes(const void* data, std::size_t size) override {
        out_.write_bytes(data, size);
        // The dot count is taken before adding, so one write drawing several dots is handled:
        // written 95000 plus a write of 210000 gives before 0 and after 3, so three dots.
        const std::uint64_t before = written / kDotBytes;
        written += size;
        if (dots_)
            for (std::uint64_t d = before; d < written / kDotBytes; ++d)
                dots_->dot();
    }
    // write reads this before and after copying "WAVE" to measure what the inputs gave.
    std::uint64_t written = 0;

private:
    ByteSink& out_;
    LogSink* dots_;
};

// Which sections of an input are walked with the catalogue.
bool walkedForFirst(const ConverterOptions& o, const MergePlan& p, int section) {
    // clone_source 0 means no clone, so only a positive source counts as a transformation.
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
    // factorOf turns 0 or a negative option into 1, so both factors are at least 1 from here on.
    p.blowUp = factorOf(o.blow_up);
    p.repeat = factorOf(o.song_repeat);
    if (p.blowUp > kMaxFactor)
        log.fatal("Blow-up factor " + std::to_string(p.blowUp) + " is too large (at most 256)");
    if (p.repeat > kMaxFactor)
        log.fatal("Sequence repeat " + std::to_string(p.repeat) + " is too large (at most 256 times)");
    if (s.clone_source < 0)
        log.fatal("No generator choosen, reselect source machine");
    // The clone kind is range-checked even when no clone is chosen.
    if (o.clone2 < 0 || o.clone2 > kCatalogLastAlternate)
        log.fatal("No such clone machine: " + std::to_string(o.clone2));
    p.cloneSource = s.clone_source;
    // Without a clone source the kind is forced to 0.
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

// second_ stays null when no second source is given, and merging() reports exactly that.
SongMerge::SongMerge(RunContext& ctx, SongSource& first, std::string firstName, SongSource* second,
                     std::string secondName)
    : ctx_(ctx), firstName_(std::move(firstName)),
      secondName_(std::move(secondName)), first_(ctx, first), out_(std::make_unique<Sections>()) {
    if (second)
        second_ = std::make_unique<SongReader>(ctx, *second);
}

SongMerge::~SongMerge() = default;

// The full reading of each input must come first: its counts set the machine and wave shifts and
// the "WAVE" totals before any section is taken.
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
    // "WAVE" is counted now because write puts its length into the header before the wave data is
    // copied.
    out.waveCount = first_.waveDataEntries + (second_ ? second_->waveDataEntries : 0);
    out.waveBytes = kWaveCountBytes + first_.waveDataBytes + (second_ ? second_->waveDataBytes : 0);
    checkU16(log, static_cast<std::size_t>(out.waveCount), "waves");
    // Keeps every section offset within the u32 of a directory entry.
    if (out.waveBytes > 0xFFFFFFFFu - kSongHeaderBytes)
        log.fatal("The waves of both songs are more than a song file can hold");

    log.on = 1;
    log.dotEvery = o.dolist ? 0 : 200;
    log.printf(second_ ? "\nMerging files" : "\nTransforming file");
    // Runs from "MACH" to "BLAH"; "WAVE" is left to write. Input I's part of each section is taken
    // before input II's. No sink is given yet, as nothing is written here.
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
    // A count above 0 means input II had machines wired to its master.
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

// Sections 1 to 6 are built in memory, then the header with every offset, then "WAVE" is streamed
// from the inputs through the counting sink.
void SongMerge::write(ByteSink& sink, const std::string& outputName) {
    RunLog& log = ctx_.log;
    const ConverterOptions& o = ctx_.options();
    Sections& out = *out_;

    // bodies[i] holds section i+1; the last stays empty because "WAVE" is streamed.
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
        // "PATT" is moved over as it stands, with no count placed before it here.
        bodies[3] = std::move(out.patt);
        // "SEQU" opens with song end, loop start and loop end (u32 each) and a u16 track count.
        RecordBytes sequ(bodies[4]);
        sequ.u32(out.songEnd);
        sequ.u32(out.loopStart);
        sequ.u32(out.loopEnd);
        sequ.u16(static_cast<std::uint16_t>(out.tracks));
        sequ.bytes(out.sequ);
        RecordBytes blah(bodies[5]);
        // "BLAH" opens with its own byte length as a u32.
        blah.u32(static_cast<std::uint32_t>(out.blah.size()));
        blah.bytes(out.blah);
    }
    // Only the six in-memory bodies are counted against the run's memory.
    for (int i = 0; i < kSectionCount - 1; ++i)
        ctx_.memory.count(bodies[i].size());
    std::uint64_t lengths[kSectionCount];
    std::uint64_t total = 0;
    for (int i = 0; i < kSectionCount; ++i) {
        // The "WAVE" length is the figure measured in prepare, since its bytes are not held.
        lengths[i] = i < kSectionCount - 1 ? bodies[i].size() : out.waveBytes;
        total += lengths[i];
    }
    if (total > 0xFFFFFFFFu - kSongHeaderBytes)
        log.fatal("The song is larger than a song file can hold");

    log.force = 1;
    log.printf("\nWriting output file: %s", outputName.c_str());
    log.on = o.dolist;
    CountingSink counted(sink, o.dolist ? nullptr : log.sink());
    std::vector<std::uint8_t> header;
    RecordBytes head(header);
    head.songHead(kSectionCount);
    std::uint64_t position = 0;
    for (int i = 0; i < kSectionCount; ++i) {
        // Offset is the header size plus the lengths before it. With a 380-byte header (8 + 31 ×
        // 12), a 50-byte "MACH" puts "CONN" at 430.
        head.directoryEntry(i + 1, static_cast<std::uint32_t>(position + kSongHeaderBytes),
                            static_cast<std::uint32_t>(lengths[i]));
        log.printf("\nsection: %d,pos: %x,len: %x\n", i + 1, static_cast<unsigned>(position),
                   static_cast<unsigned>(lengths[i]));
        position += lengths[i];
    }
    // Pads to the full header, so the 24 unused directory entries are zero bytes.
    header.resize(kSongHeaderBytes, 0);
    putBytes(counted, header);
    for (int i = 0; i < kSectionCount - 1; ++i)
        putBytes(counted, bodies[i]);

    const std::uint64_t waveStart = counted.written;
    std::vector<std::uint8_t> count;
    RecordBytes(count).u16(static_cast<std::uint16_t>(out.waveCount));
    putBytes(counted, count);
    // The input takers now get the counting sink, so wave data goes straight to the output.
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
    // Adapts the ByteWriter to the ByteSink that write expects.
    struct FileSink : ByteSink {
        explicit FileSink(ByteWriter& w) : writer(w) {}
        void write_bytes(const void* data, std::size_t size) override { writer.write_bytes(data, size); }
        ByteWriter& writer;
    } sink(file);
    merge.write(sink, output);
    // A false keep ends the run with the writer's reason.
    if (!file.keep())
        log.fatal("Could not write outputfile: " + output, file.reason());
    if (const std::string notice = file.notice(); !notice.empty()) {
        log.force = 1;
        log.printf("\n%s", notice.c_str());
    }
    log.printf(merging ? "\nMerging finished" : "\nTransformation finished");
    // Tells the caller whether two songs were merged or one was transformed.
    return merging;
}

} // namespace m2quom

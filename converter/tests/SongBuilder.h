// Small song files made in the tests: each section given as records, the
// container laid out as song files have it (header, 31-entry directory).
// Also reads a song back into records with the converter's song reader.
#pragma once

#include "TextLog.h"
#include "core/RunContext.h"
#include "core/song/SongReader.h"
#include "core/song/SongRecordWriter.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace songtest {

using namespace m2quom;

// A catalogue with the master, the tracker and one effect of two global bytes.
inline constexpr const char* kCatalog = "version=2.5\n"
                                        "\"Master\" 0 5 0\n"
                                        "\"Vantrel Tracker\" 1 1 5 1 2 3 16 3 Tracker\n"
                                        ":3\n"
                                        ":6 : 0 0 ff 0 0 : 0 : 0 0 ff 0 0\n"
                                        "\"Test Echo\" 2 2 0\n";

// The state holds bpm in bytes 2 and 3, low byte first; the other state bytes are fixed.
inline MachineRecord master(std::uint16_t bpm = 125) {
    MachineRecord m;
    m.name = "Master";
    m.type = 0;
    m.state = {0xBB, 0x0B, static_cast<std::uint8_t>(bpm), static_cast<std::uint8_t>(bpm >> 8), 4};
    return m;
}

inline MachineRecord tracker(const std::string& name, int tracks, float x = 0.0f, float y = 0.0f) {
    MachineRecord m;
    m.name = name;
    m.type = 1;
    m.library = "Vantrel Tracker";
    m.x = x;
    m.y = y;
    m.attributes = {{"Ramp Time (ms)", 1}, {"Interpolation", 1}, {"Envelope Length", 500}};
    m.state = {6};
    m.tracks = static_cast<std::uint16_t>(tracks);
    for (int t = 0; t < tracks; ++t)
        m.trackState.insert(m.trackState.end(), {0, 0, 0xFF, 0, 0});
    return m;
}

inline MachineRecord echo(const std::string& name) {
    MachineRecord m;
    m.name = name;
    m.type = 2;
    m.library = "Test Echo";
    // Two state bytes, matching the catalogue's effect with two global bytes.
    m.state = {0x40, 0x10};
    return m;
}

// A tracker pattern of empty rows; note(...) puts notes into it.
inline PatternRecord trackerPattern(const std::string& name, int rows, int tracks) {
    PatternRecord p;
    p.name = name;
    p.rows = static_cast<std::uint16_t>(rows);
    // One zero global byte per row.
    p.global.assign(static_cast<std::size_t>(rows), 0);
    for (int i = 0; i < rows * tracks; ++i)
        p.tracks.insert(p.tracks.end(), {0, 0, 0xFF, 0, 0});
    return p;
}

inline void note(PatternRecord& p, int track, int row, std::uint8_t noteByte, std::uint8_t wave,
                 std::uint8_t volume = 0xFF, std::uint8_t effect = 0, std::uint8_t data = 0) {
    // The same track-major layout: track 1, row 2 of a 4-row pattern starts at (1*4+2)*5 = 30.
    std::uint8_t* r = p.tracks.data() + (static_cast<std::size_t>(track) * p.rows + row) * 5;
    r[0] = noteByte;
    r[1] = wave;
    r[2] = volume;
    r[3] = effect;
    r[4] = data;
}

// The master's pattern: an input column per source, global rows of no value.
inline PatternRecord masterPattern(const std::string& name, int rows, const std::vector<int>& sources) {
    PatternRecord p;
    p.name = name;
    p.rows = static_cast<std::uint16_t>(rows);
    for (int s : sources)
        p.inputs.push_back({static_cast<std::uint16_t>(s), std::vector<std::uint8_t>(4u * rows, 0xFF)});
    // Five 0xFF global bytes per row.
    p.global.assign(5u * rows, 0xFF);
    return p;
}

// A wave header entry with one envelope of two points and the given layers
// (samples, rate each).
inline WaveHeaderRecord wave(int slot, const std::string& name,
                             const std::vector<std::pair<std::uint32_t, std::uint32_t>>& layers,
                             bool envelope = false) {
    WaveHeaderRecord w;
    w.slot = static_cast<std::uint16_t>(slot);
    // RecordBytes appends to w.bytes as it goes, so at any point the size of w.bytes is the offset
    // of the next field.
    RecordBytes b(w.bytes);
    b.name(name + ".wav");
    b.name(name);
    b.f32(1.0f);
    b.u8(envelope ? 0x81 : 0x01);
    if (envelope) {
        b.u16(1);
        for (std::uint16_t v : {2000, 3000, 60000, 10000})
            b.u16(v);
        b.u8(10);
        b.u8(0x15);
        b.u16(0x8002);
        b.u16(0);
        b.u16(0xFFFF);
        b.u8(0);
        b.u16(0xFFFF);
        b.u16(0);
        b.u8(1);
    }
    b.u8(static_cast<std::uint8_t>(layers.size()));
    for (const auto& [samples, rate] : layers) {
        b.u32(samples);
        b.u32(0);
        b.u32(samples);
        // The rate's offset is kept in layerRates, which layerRate uses to find the rate.
        w.layerRates.push_back(w.bytes.size());
        b.u32(rate);
        b.u8(0x41);
    }
    return w;
}

struct WaveData {
    WaveDataHead head;
    std::vector<std::uint8_t> bytes;
};

inline WaveData waveData(int slot, std::uint32_t samples, std::uint8_t fill = 0x11) {
    // Two bytes per sample: 4 samples give 8 bytes of the fill value.
    return {{static_cast<std::uint16_t>(slot), 0, samples * 2}, std::vector<std::uint8_t>(samples * 2, fill)};
}

struct SongBuild {
    std::string magic = "Quom";
    std::vector<MachineRecord> machines;
    std::vector<ConnectionRecord> connections;
    std::vector<WaveHeaderRecord> waves;
    std::vector<MachinePatterns> patterns; // one block per machine
    SequenceSection sequence;
    std::string info;
    std::vector<WaveData> waveData;
    bool withWaveSection = true;

    // Each section's bytes, in the order of the directory.
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> sections() const {
        std::vector<std::pair<std::string, std::vector<std::uint8_t>>> out;
        // Each section starts as an empty body under its id, and the returned writer appends to
        // that body.
        auto add = [&](const char* id) -> RecordBytes {
            out.emplace_back(id, std::vector<std::uint8_t>());
            return RecordBytes(out.back().second);
        };
        {
            RecordBytes b = add("MACH");
            b.u16(static_cast<std::uint16_t>(machines.size()));
            for (const auto& m : machines)
                b.machine(m);
        }
        {
            RecordBytes b = add("CONN");
            b.u16(static_cast<std::uint16_t>(connections.size()));
            for (const auto& c : connections)
                b.connection(c);
        }
        {
            RecordBytes b = add("WAVT");
            b.u16(static_cast<std::uint16_t>(waves.size()));
            for (const auto& w : waves) {
                b.u16(w.slot);
                b.bytes(w.bytes);
            }
        }
        {
            RecordBytes b = add("PATT");
            for (const auto& block : patterns)
                b.patterns(block);
        }
        {
            RecordBytes b = add("SEQU");
            b.u32(sequence.songEnd);
            b.u32(sequence.loopStart);
            b.u32(sequence.loopEnd);
            b.u16(static_cast<std::uint16_t>(sequence.tracks.size()));
            for (const auto& t : sequence.tracks)
                b.track(t);
        }
        {
            RecordBytes b = add("BLAH");
            b.u32(static_cast<std::uint32_t>(info.size()));
            b.bytes(reinterpret_cast<const std::uint8_t*>(info.data()), info.size());
        }
        // With withWaveSection false the WAVE section is left out, and the directory has six
        // entries.
        if (withWaveSection) {
            RecordBytes b = add("WAVE");
            b.u16(static_cast<std::uint16_t>(waveData.size()));
            for (const auto& w : waveData) {
                b.u16(w.head.slot);
                b.u8(w.head.kind);
                b.u32(w.head.bytes);
                b.bytes(w.bytes);
            }
        }
        return out;
    }

    std::vector<std::uint8_t> bytes() const {
        const auto parts = sections();
        // The container is the magic, the section count, then one 12-byte directory entry per
        // section: id, offset and size.
        std::vector<std::uint8_t> out(magic.begin(), magic.end());
        RecordBytes b(out);
        b.u32(static_cast<std::uint32_t>(parts.size()));
        // Four magic bytes, the count and 31 entries of 12 bytes take 4 + 4 + 372 = 380 bytes. So
        // the first section starts at 380, and each later one starts after the sizes of those
        // before it.
        std::uint32_t offset = 380;
        for (const auto& [id, body] : parts) {
            b.bytes(reinterpret_cast<const std::uint8_t*>(id.data()), 4);
            b.u32(offset);
            b.u32(static_cast<std::uint32_t>(body.size()));
            offset += static_cast<std::uint32_t>(body.size());
        }
        // Unused directory entries stay zero, and b keeps appending to out after the resize.
        out.resize(380, 0);
        for (const auto& part : parts)
            b.bytes(part.second);
        return out;
    }
};

// A song of a master and two trackers with two waves: every section has
// something in it.
inline SongBuild smallSong() {
    SongBuild s;
    // The trackers' track counts, 2 and 1, match the track counts of their pattern blocks below.
    s.machines = {master(), tracker("Tracker 01", 2, 0.5f, -0.5f), tracker("Tracker 02", 1, -0.25f, 0.75f)};
    s.connections = {{1, 0, 0x4000, 0x4000}, {2, 0, 0x3000, 0x4000}};
    // The kick's 4 samples and the snare's layers of 3 and 2 samples match the wave data of 4 and
    // 5 samples below.
    s.waves = {wave(0, "kick", {{4, 44100}}, true), wave(2, "snare", {{3, 22050}, {2, 11025}})};
    MachinePatterns m0, m1, m2;
    m0.patterns = {masterPattern("00", 4, {1, 2})};
    m1.tracks = 2;
    m1.patterns = {trackerPattern("00", 4, 2), trackerPattern("01", 2, 2)};
    // Between them the notes use a set volume, an effect with data, and the default values.
    note(m1.patterns[0], 0, 0, 0x41, 1, 0x80);
    note(m1.patterns[0], 1, 2, 0x45, 3, 0xFF, 0x01, 0x20);
    note(m1.patterns[1], 0, 1, 0x51, 1);
    m2.tracks = 1;
    m2.patterns = {trackerPattern("00", 4, 1)};
    note(m2.patterns[0], 0, 0, 0x31, 3);
    s.patterns = {m0, m1, m2};
    s.sequence.songEnd = 16;
    s.sequence.loopStart = 0;
    s.sequence.loopEnd = 16;
    s.sequence.tracks = {{0, 2, 1, {{0, 16}}}, {1, 2, 1, {{0, 16}, {4, 17}, {8, 0x90}}}, {2, 1, 1, {{0, 16}}}};
    s.info = "A small song.\r\n";
    s.waveData = {waveData(0, 4), waveData(2, 5, 0x22)};
    return s;
}

// The records of every section of a song, as the converter's reader sees
// them with the catalogue.
struct ReadBack : SectionTaker {
    MachineSection machines;
    std::vector<ConnectionRecord> connections;
    std::vector<WaveHeaderRecord> waves;
    PatternSection patterns;
    SequenceSection sequence;
    std::string info;
    std::vector<WaveData> waveData;

    // Each take keeps its own copy of the section the reader hands over.
    void take(MachineSection& s) override { machines = s; }
    void take(std::vector<ConnectionRecord>& c) override { connections = c; }
    void take(std::vector<WaveHeaderRecord>& w) override { waves = w; }
    void take(PatternSection& p) override { patterns = p; }
    void take(SequenceSection& s) override { sequence = s; }
    void takeInfo(std::string& text) override { info = text; }
    // The wave count is not kept, since the size of waveData gives it.
    void takeWaveCount(int) override {}
    void takeWave(const WaveDataHead& head, SongSource& source) override {
        // Reads exactly head.bytes bytes of the wave's data from the source.
        WaveData w{head, std::vector<std::uint8_t>(head.bytes)};
        source.bytes(w.bytes.data(), w.bytes.size());
        waveData.push_back(std::move(w));
    }

    // Sample rate of a wave entry's layer.
    std::uint32_t layerRate(std::size_t wave, std::size_t layer) const {
        const std::uint8_t* p = waves[wave].bytes.data() + waves[wave].layerRates[layer];
        // Four bytes, low byte first. The top byte is widened before the shift by 24, so a value
        // of 0x80 or more is not shifted into an int's sign bit.
        return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
    }
};

// A run with the test catalogue, logging into a text.
struct TestRun {
    // cancel is declared before ctx, so it exists when ctx is built with it. The paths name a
    // folder that does not exist, and the catalogue comes from kCatalog instead.
    explicit TestRun(RunSettings settings = {}) : ctx(std::move(settings), ConverterPaths::inFolder("/nonexistent"), cancel) {
        // setSink runs in the body, after log has been built.
        ctx.log.setSink(&log);
        ctx.catalog.parse(kCatalog, ctx.log);
        // Whatever parsing the catalogue logged is dropped, so a test sees only its own log.
        log.drawn.clear();
    }
    CancelToken cancel;
    RunContext ctx;
    TextLog log;
};

// Reads the song back with the catalogue; the failure's text when it fails.
inline std::optional<ReadBack> readBack(const std::vector<std::uint8_t>& bytes, std::string* failure = nullptr) {
    TestRun run;
    auto source = SongSource::openMemory(bytes.data(), bytes.size(), nullptr);
    SongReader reader(run.ctx, *source);
    ReadBack back;
    try {
        reader.read(0, true, &back);
    } catch (const RunFatal& e) {
        if (failure)
            *failure = e.what();
        return std::nullopt;
    }
    return back;
}

} // namespace songtest

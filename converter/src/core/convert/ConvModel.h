// The song being converted and the state of one conversion. A Conversion is
// made anew for every input, so nothing of one run leaks into the next (it
// may take over some of an earlier one's memory, emptied: see reuseMemoryOf).
#pragma once

#include "core/MachineCatalog.h"
#include "core/RunContext.h"
#include "core/convert/ModuleChannels.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace m2quom {

// Patterns beyond this are read but not converted.
constexpr int kMaxConvPatterns = 112;
constexpr int kOrderEntries = 256;
// The studio's longest pattern, and the sequence positions a song may use.
constexpr int kMaxPatternRows = 65535;
constexpr long kMaxSongRows = 1L << 20;
// The most a MIDI song's patterns may take in memory: a long file of many
// voices is cut there.
constexpr std::size_t kMidiModelBytes = std::size_t{128} << 20;

struct ConvSample {
    std::uint32_t length = 0;     // bytes of the source file
    std::uint32_t loopStart = 0;
    std::uint32_t loopLength = 0;
    std::uint8_t type = 0;        // XM type byte
    bool is16Bit = false;
    bool loop = false;
    int firstNote = 97;           // first key of the key map (1-based), 97 none
    int relativeNote = 0;         // semitones
    int finetune = 0;             // 1/128 semitone
    int volume = 64;              // 0..64
};

struct ConvInstrument {
    std::string name;
    int sampleCount = 0;
    bool placeholder = false;
    int waveNumber = 0;           // 1-based, 0 no wave
    std::uint32_t headerSize = 0;
    std::uint32_t byteCount = 0;  // bytes of its data in the wave buffer
    int envelopePoints = 0;
    int sustainPoint = 0;
    int envelopeFlags = 0;        // bit 0 on, bit 1 sustain
    std::array<std::uint16_t, 12> envelopeX{};
    std::array<std::uint16_t, 12> envelopeLevel{};
    std::uint16_t fadeout = 0;
    // One machine per instrument: channel -> track (1-based, 0 unused).
    std::vector<std::uint8_t> channelMap;
    int trackCount = 0;
    int machine = 0;
    int machineInstrument = -1;   // in the record of machine - 1
    std::vector<ConvSample> samples;
};

struct ConvPattern {
    int rows = 64;
    // One past the first row in the pattern that cuts it (a break or a jump).
    int playedRows = 64;
    // The row the pattern's break copy starts at (the first row an order
    // entry entered it at), 0 none.
    int startRow = 0;

    // Rows an order entry plays when it starts at `from`: up to the break,
    // or to the end when the break lies before the start and is never met.
    int rowsFrom(int from) const { return playedRows > from ? playedRows - from : std::max(rows - from, 0); }
};

struct ConvOrder {
    int pattern = 0;
    int startRow = 0;
    // The rows the entry plays, as the converting pass found them; -1 where
    // the pattern says (see ConvPattern::rowsFrom).
    int rows = -1;
};

// What a machine plays at an order entry whose rows differ from those the
// pattern's first playing gave it: its own copy of those rows.
struct PatternCopy {
    int pattern = 0;
    int startRow = 0;
    int rows = 0;
    // As the song file holds a pattern's rows after its name and row count.
    std::vector<std::uint8_t> bytes;
};

// An order entry's choice for one machine besides a copy (an index into
// its copies): the pattern itself (or its break copy), or nothing.
constexpr int kPlayPattern = -1;
constexpr int kPlayNothing = -2;

enum MachineKind : int { kMachineMaster = 0, kMachineGenerator = 1 };

struct ConvMachine {
    int type = kMachineGenerator;
    int rowBytes = 5;
    int globalBytes = 1;
    int tracks = 0;
    // Per pattern, made when first written (see patternTracks): most
    // patterns of most machines stay empty, and the writer writes an
    // unmade one as rows of the empty cell and the empty global row.
    std::vector<std::vector<std::uint8_t>> trackData;
    std::vector<std::vector<std::uint8_t>> globalData;
    std::vector<std::uint8_t> emptyCell;   // one track row
    std::vector<std::uint8_t> emptyGlobal; // one global row; none past the first generator
    std::vector<std::uint8_t> used;                    // per pattern
    // Copies of rows that a pattern played again gives this machine, and
    // per order entry what it plays (kPlayPattern where not set).
    std::vector<PatternCopy> copies;
    std::vector<int> entryPlays;
    int playsAt(int entry) const {
        return entry >= 0 && static_cast<std::size_t>(entry) < entryPlays.size() ? entryPlays[entry] : kPlayPattern;
    }
    int patternCount = 0;
    int savedPatternCount = 0;
    int eventCount = 0;
};

struct Conversion {
    explicit Conversion(RunContext& context) : ctx(context), options(context.options()) {}

    RunContext& ctx;
    ConverterOptions options; // a run's own copy

    // Input kind.
    bool xm = false, s3m = false, it = false, mod = false, xi = false, midi = false;
    // A MIDI file read by the converter itself rather than by the outside program.
    bool midiRead = false;
    // A note on MIDI channel 10 was seen (instruments by program: the drums' wave).
    bool drumNotes = false;
    bool noWaveSection = false;
    std::string inputName;
    std::string sourceName;
    std::string moduleName;

    int initialBpm = 125, bpm = 125;
    int initialSpeed = 6, speed = 6;
    int ticksPerBeat = 4;
    int ticksPerBeatFactor = 1;
    int instrumentsUsed = 32;
    int instrumentCount = 31;
    int channels = 4;
    int tracksPerMachine = 8;
    int patternCount = 33;
    int machineCount = 2;
    int removed = 0;
    int songLength = 33;
    int breakPatterns = 0;
    int pitchMode = 0;
    int trackLimit = 0;
    // Where a MIDI song is cut (see kMidiModelBytes); a fuzzer cuts sooner
    // so that no input costs it seconds.
    std::size_t midiModelBytes = kMidiModelBytes;
    // The last tempo a speed or tempo command computed.
    double tempo = 125.0;
    // A tempo of the song is played with other ticks a beat than the
    // song's own (see MasterTempo.h).
    bool tempoPairs = false;
    // The log has said that a slide was faster than the tracker's fastest.
    bool slideCapTold = false;
    // Ticks a beat the master gets unless a tempo needs others.
    int songTicksPerBeat() const { return ticksPerBeat * ticksPerBeatFactor; }

    // Passes: 0 counting, 1 converting; `counting` marks the extra read that
    // maps instruments to tracks.
    int pass = 0;
    bool counting = false;

    // The module as it plays, followed through the converting pass in the
    // order the song plays its patterns (see RowTiming.h).
    ModulePlay play;
    // The state at the first row of the pattern that its first playing does
    // not reach, put back when the rows it plays go on or the pattern ends.
    struct Snapshot {
        ModulePlay play;
        int speed = 6, bpm = 125;
        double tempo = 125.0;
    };
    Snapshot beforeUnplayedRows;
    bool inUnplayedRows = false;
    // The playing being converted: the row it starts at, the row that cuts
    // it (-1 none yet), the entry its jump goes to and the row its break
    // starts the next entry at (-1 none), and whether the pattern was
    // converted before (its rows then go to what this playing plays).
    int playedFrom = 0;
    int playCut = -1;
    int playJump = -1;
    int playBreakTo = -1;
    bool replaying = false;

    // Cursors of the cell being converted.
    int curMachine = 1, curPattern = 0, curTrack = 0, curRow = 0, curChannel = 0;

    std::vector<ConvMachine> machines;
    std::vector<ConvPattern> patterns;
    std::array<ConvOrder, kOrderEntries> orders{};
    std::array<int, 256> sampleMap{};
    std::vector<ConvInstrument> instruments;
    // Room for the instruments left by an earlier conversion (see
    // reuseMemoryOf), used when a reader needs room of exactly its size.
    std::vector<ConvInstrument> instrumentMemory;

    // Tracks of each machine when MIDI tracks decide them (the voices each needs).
    std::vector<int> machineTracks;

    // One machine per instrument.
    std::vector<int> currentInstrument;  // per channel
    std::vector<int> previousInstrument; // per channel: instrument + 1, 0 none
    std::vector<std::uint8_t> channelInstrument; // pattern x channel

    // The generator the song uses: the tracker or an alternate one.
    const MachineCatalogEntry* generator = nullptr;
    int generatorIndex = kCatalogTracker;
    bool alternateGenerator() const { return generatorIndex != kCatalogTracker; }

    // The "WAVE" section's body, filled by the readers' converting pass
    // (see WaveData.h).
    std::vector<std::uint8_t> waveData;
    bool waveMade = false;
    // Memory for the song file's bytes: a caller converting input after
    // input hands back the last song so that its pages are written again
    // rather than taken anew.
    std::vector<std::uint8_t> songMemory;
    // The XI folder exists (made once a run writes its first XI file).
    bool xiFolderMade = false;

    [[noreturn]] void fatal(const std::string& text) const { ctx.log.fatal(text); }

    // Takes the wave data's, the song's and the instruments' memory of an
    // earlier conversion, emptied, so that a caller converting input after
    // input writes those pages again rather than taking new ones. The wave
    // data and the song are only ever appended to and read up to their
    // size; the instruments' room is used only where it fits exactly (see
    // makeInstruments), and every other container is made anew, so that a
    // read past the end of one still meets the allocator's red zone.
    void reuseMemoryOf(Conversion& earlier) {
        auto take = [](auto& to, auto& from) {
            to = std::move(from);
            to.clear();
        };
        take(waveData, earlier.waveData);
        take(songMemory, earlier.songMemory);
        take(instrumentMemory, earlier.instruments.capacity() != 0 ? earlier.instruments : earlier.instrumentMemory);
    }

    // n blank instruments: in the room an earlier conversion left when it
    // holds exactly n, so that the room still ends where they do.
    void makeInstruments(std::size_t n) {
        if (instruments.capacity() == 0 && instrumentMemory.capacity() == n)
            instruments.swap(instrumentMemory);
        instruments.assign(n, ConvInstrument{});
    }
};

} // namespace m2quom

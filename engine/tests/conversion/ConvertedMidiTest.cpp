// MIDI files turned into songs open in the engine and play: each MIDI track
// with notes is a tracker machine that holds every note of the track, the
// first notes sit at their time with their keys and instruments, and the
// waves come from the user's XI files.
#include "ConvertedSongFixture.h"
#include "MidiBuilder.h"
#include "ModuleBuilder.h"

#include "wave/WaveTable.h"

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <set>

namespace {

const fs::path TimidityExample = "/usr/share/doc/timidity/examples/test_sample.mid.gz";

std::vector<uint8_t> Gunzip(const fs::path& path)
{
    std::vector<uint8_t> bytes;
    gzFile in = gzopen(path.c_str(), "rb");
    if (in == nullptr)
        return bytes;
    uint8_t buffer[4096];
    int n;
    while ((n = gzread(in, buffer, sizeof buffer)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    gzclose(in);
    return bytes;
}

// The notes of a standard MIDI file, read straight from its bytes.
struct FileNote {
    long tick;
    int channel, key;
};

struct MidiRead {
    int division = 0;
    std::vector<std::vector<FileNote>> tracks; // note-ons of each track, in order
};

uint32_t Be(const std::vector<uint8_t>& b, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | b.at(at + static_cast<size_t>(i));
    return v;
}

MidiRead ReadMidi(const std::vector<uint8_t>& b)
{
    MidiRead m;
    m.division = static_cast<int>(Be(b, 12, 2));
    const int tracks = static_cast<int>(Be(b, 10, 2));
    size_t at = 14;
    for (int t = 0; t < tracks; ++t) {
        const size_t end = at + 8 + Be(b, at + 4, 4);
        at += 8;
        std::vector<FileNote> notes;
        long tick = 0;
        int status = 0;
        auto number = [&] {
            uint32_t v = 0;
            uint8_t c;
            do {
                c = b.at(at++);
                v = v << 7 | (c & 0x7F);
            } while (c & 0x80);
            return v;
        };
        while (at < end) {
            tick += static_cast<long>(number());
            if (b.at(at) & 0x80)
                status = b.at(at++);
            if (status == 0xFF) {
                ++at;
                at += number();
            } else if (status == 0xF0 || status == 0xF7) {
                at += number();
            } else {
                const int kind = status & 0xF0;
                const uint8_t first = b.at(at++);
                const uint8_t second = kind == 0xC0 || kind == 0xD0 ? 0 : b.at(at++);
                if (kind == 0x90 && second > 0)
                    notes.push_back({tick, status & 0x0F, first});
            }
        }
        if (!notes.empty())
            m.tracks.push_back(notes);
        at = end;
    }
    return m;
}

// The tracker's note byte of a MIDI key.
int NoteOfKey(int key) { return (key / 12) * 16 + key % 12 + 1; }

// The notes a machine's patterns hold, by song row (pattern * rows + row).
struct SongNote {
    long row;
    int track, note, wave;
};

std::vector<SongNote> NotesOf(CHostMachine& machine)
{
    std::vector<SongNote> notes;
    for (const auto& [name, pattern] : machine.patterns) {
        const int noteParam = TrackParam(*pattern, "Note");
        const int waveParam = TrackParam(*pattern, "Wave");
        const long first = std::stol(name, nullptr, 16) * pattern->GetRowCount();
        for (int row = 0; row < pattern->GetRowCount(); ++row)
            for (int t = 0; t < pattern->GetTrackColumnCount(); ++t) {
                const int note = *pattern->GetValuePtr(row, 2, t, noteParam);
                if (note != 0 && note != 0xFF)
                    notes.push_back({first + row, t, note, *pattern->GetValuePtr(row, 2, t, waveParam)});
            }
    }
    std::stable_sort(notes.begin(), notes.end(), [](const SongNote& a, const SongNote& b) { return a.row < b.row; });
    return notes;
}

// A small XI instrument: a looped square wave.
std::vector<uint8_t> SquareInstrument(const std::string& name, int period)
{
    std::vector<int> square;
    for (int i = 0; i < 8 * period; ++i)
        square.push_back((i / (period / 2)) % 2 == 0 ? 9000 : -9000);
    XmSample s = XmSample::of16(square);
    s.type = 0x11;
    s.loopLength = static_cast<uint32_t>(s.data.size());
    return xiFile(name, {s});
}

void WriteInstruments(const fs::path& folder, const char* prefix, int first, int last)
{
    fs::create_directories(folder);
    for (int i = first; i <= last; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%s%02x.xi", prefix, i);
        WriteBytes(folder / name, SquareInstrument(name, 16 + 2 * (i % 8)));
    }
}

}  // namespace

class ConvertedMidi : public ConvertedSong {
protected:
    // Converts the file, opens the song and compares each machine with its
    // MIDI track: every note there, the first at its row with its key.
    // rowOf gives a tick's song row.
    void ConvertAndCompare(const fs::path& file, const m2quom::ConverterOptions& options,
                           const std::function<long(long)>& rowOf, int (*waveOf)(const FileNote&))
    {
        const MidiRead midi = ReadMidi(ReadBytes(file));
        std::string log;
        const fs::path converted = Convert(file, options, log);
        ASSERT_FALSE(converted.empty()) << log;
        ASSERT_TRUE(Open(converted)) << ui.messages;
        EXPECT_EQ(ui.messages, "");
        ASSERT_EQ(song->Machines().size(), midi.tracks.size() + 1);
        const CMachineType* tracker = registry.FindMachineType("Vantrel Tracker");
        for (size_t k = 0; k < midi.tracks.size(); ++k) {
            SCOPED_TRACE("MIDI track with notes " + std::to_string(k));
            CHostMachine& machine = *song->Machines()[k + 1];
            EXPECT_EQ(&machine.GetMachineType(), tracker);
            const std::vector<SongNote> notes = NotesOf(machine);
            const std::vector<FileNote>& expected = midi.tracks[k];
            ASSERT_EQ(notes.size(), expected.size());
            EXPECT_EQ(notes.front().row, rowOf(expected.front().tick));
            EXPECT_EQ(notes.front().note, NoteOfKey(expected.front().key));
            EXPECT_EQ(notes.front().wave, waveOf(expected.front()));
            // The notes of the track's first row, in any order of voices.
            std::multiset<int> heard, played;
            for (const SongNote& n : notes)
                if (n.row == notes.front().row)
                    heard.insert(n.note);
            for (const FileNote& n : expected)
                if (rowOf(n.tick) == notes.front().row)
                    played.insert(NoteOfKey(n.key));
            EXPECT_EQ(heard, played);
        }

        // The song plays: rows go by at the file's pace and its first note sounds.
        long firstRow = rowOf(midi.tracks.front().front().tick);
        for (const auto& track : midi.tracks)
            firstRow = std::min(firstRow, rowOf(track.front().tick));
        StartPlaying();
        Play(1);
        const CTimingInfo& timing = playback.timing.info;
        EXPECT_EQ(timing.beatsPerMinute * timing.ticksPerBeat, 1920) << "16 rows a quarter note at 120 a minute";
        Play(static_cast<int>(firstRow + 2) * timing.samplesPerTick);
        EXPECT_GT(LoudestFrom(static_cast<size_t>(firstRow * timing.samplesPerTick)), 1.0f)
            << "silent after the first note at row " << firstRow;
    }
};

TEST_F(ConvertedMidi, TimiditysExampleConvertsOpensAndPlays)
{
    if (!fs::exists(TimidityExample))
        GTEST_SKIP() << "no " << TimidityExample;
    const std::vector<uint8_t> bytes = Gunzip(TimidityExample);
    ASSERT_GT(bytes.size(), 14u);
    const fs::path file = folder / "test_sample.mid";
    WriteBytes(file, bytes);
    const MidiRead midi = ReadMidi(bytes);
    ASSERT_EQ(midi.division, 480);
    // One tempo, 120 a minute: 30 ticks a row.
    const auto rowOf = [](long tick) { return tick / 30; };

    // Instruments by channel.
    WriteInstruments(folder / "gm", "gmc_", 1, 16);
    m2quom::ConverterOptions byChannel;
    byChannel.xi_dir = "gm/";
    ConvertAndCompare(file, byChannel, rowOf, [](const FileNote& n) { return n.channel + 1; });
    for (int channel : {0, 1, 2, 9})
        EXPECT_NE(song->GetWaveTable().Wave(channel), nullptr) << "channel " << channel + 1;

    // Instruments by program: the drums first, then the programs in the
    // order the file first changes to them (33, 0, 26).
    WriteInstruments(folder / "gm", "gmp_", 0, 128);
    m2quom::ConverterOptions byProgram = byChannel;
    byProgram.dopchange = 1;
    ConvertAndCompare(file, byProgram, rowOf, [](const FileNote& n) {
        return n.channel == 9 ? 1 : n.channel == 0 ? 2 : n.channel == 1 ? 3 : 4;
    });
    const char* files[] = {"gmp_00.xi", "gmp_22.xi", "gmp_01.xi", "gmp_1b.xi"};
    for (int slot = 0; slot < 4; ++slot) {
        const CWave* wave = song->GetWaveTable().Wave(slot);
        ASSERT_NE(wave, nullptr) << "slot " << slot;
        EXPECT_EQ(fs::path(wave->fileName).filename(), files[slot]);
    }
}

TEST_F(ConvertedMidi, MadeUpFilesConvertOpenAndPlay)
{
    WriteInstruments(folder / "gm", "gmc_", 1, 16);
    m2quom::ConverterOptions options;
    options.xi_dir = "gm/";
    const auto byChannel = [](const FileNote& n) { return n.channel + 1; };

    // Format 0: two channels in one track, running status.
    SmfTrack one;
    one.tempo(0, 500000).on(0, 0, 60).raw({0x00, 64, 90, 0x00, 67, 90}); // a chord, running status
    one.on(12, 1, 48).raw({0x30, 48, 0x00});                               // a note-on of velocity 0 ends it
    one.off(36, 0, 60).raw({0x00, 64, 0, 0x00, 67, 0}).on(0, 1, 50).off(96, 1, 50).end();
    WriteBytes(folder / "format0.mid", smfFile(0, 96, {one}));
    ConvertAndCompare(folder / "format0.mid", options, [](long tick) { return tick / 6; }, byChannel);

    // Format 1: a conductor track whose tempo doubles after four quarter
    // notes, a melody, and drums on channel 10.
    SmfTrack conductor;
    conductor.tempo(0, 500000).tempo(384, 250000).end();
    SmfTrack melody;
    melody.on(24, 0, 72).off(72, 0, 72).on(384, 0, 74).off(96, 0, 74).end();
    SmfTrack drums;
    drums.on(0, 9, 36, 120).raw({0x10, 36, 0, 0x20, 38, 110, 0x10, 38, 0}).end();
    WriteBytes(folder / "format1.mid", smfFile(1, 96, {conductor, melody, drums}));
    // 16 rows a quarter note at first, 8 after the change.
    const auto rowOf = [](long tick) { return tick <= 384 ? tick / 6 : 64 + (tick - 384) / 12; };
    ConvertAndCompare(folder / "format1.mid", options, rowOf, byChannel);
    // The melody's second note, after the tempo change, is at its own time.
    const std::vector<SongNote> melodyNotes = NotesOf(*song->Machines()[1]);
    ASSERT_EQ(melodyNotes.size(), 2u);
    EXPECT_EQ(melodyNotes[1].row, 64 + 8);
    EXPECT_EQ(melodyNotes[1].note, NoteOfKey(74));
}

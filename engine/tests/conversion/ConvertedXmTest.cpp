// XM modules turned into songs play their own samples: the waves have the
// lengths, loops and data of the module's samples, the first rows sound at
// the module's pitches, and the XI files of a song without waves load into
// the wave table through the studio's own XI import.
#include "ConvertedSongFixture.h"
#include "ModuleBuilder.h"

#include "wave/WaveTable.h"
#include "wavefile/WaveLoad.h"

#include <array>
#include <cmath>

namespace {

// An XM read straight from its bytes: the first played pattern and every
// instrument's samples, decoded.
struct XmSampleRead {
    // Counts in samples, not bytes: ReadXm halves the header's byte counts for 16-bit samples, so
    // a 200-byte 16-bit sample reads as 100.
    int length = 0; // in samples
    // loopEnd is loopStart plus the header's loop length, so it can lie past length; ExpectLayerIs
    // clamps it to length before comparing.
    int loopStart = 0, loopEnd = 0;
    bool loop = false;
    // Set for 16-bit sample data (type bit 4); 8-bit data is still held as 16-bit values, shifted
    // up by eight bits.
    bool wide = false;
    int relativeNote = 0, finetune = 0;
    // The decoded sample values, with the format's delta coding undone.
    std::vector<int16_t> data;
};

struct XmRead {
    int channels = 0;
    int rows = 0;
    // Flattened row by row: the cell of row r, channel c sits at r * channels + c and keeps only
    // the note and instrument bytes, both zero in an empty cell.
    std::vector<std::array<int, 2>> cells; // note, instrument per row and channel
    // One vector per instrument in file order, empty for an instrument with no samples.
    std::vector<std::vector<XmSampleRead>> instruments;
};

// Little-endian unsigned read of 1 to 4 bytes starting at at; bytes past the buffer's end read as
// zero, so a short file gives small values and never an out-of-range read. Example: bytes 0x34
// 0x12 read with bytes = 2 give 0x1234.
uint32_t Le(const std::vector<uint8_t>& b, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | (at + static_cast<size_t>(i) < b.size() ? b[at + static_cast<size_t>(i)] : 0);
    return v;
}

// Walks the XM layout in order: the header, every pattern (decoding only the first one played) and
// every instrument with its sample headers and data, since each block's offset follows only from
// the sizes of the blocks before it.
bool ReadXm(const std::vector<uint8_t>& b, XmRead& xm)
{
    // The size check covers the direct read of b[80] and the 17-byte signature compare; every
    // other header read goes through Le.
    if (b.size() < 336 || std::string(b.begin(), b.begin() + 17) != "Extended Module: ")
        return false;
    xm.channels = static_cast<int>(Le(b, 68, 2));
    const int patterns = static_cast<int>(Le(b, 70, 2));
    const int instruments = static_cast<int>(Le(b, 72, 2));
    // The first entry of the order table names the pattern that plays first.
    const int firstPattern = b[80];
    // The header size stored at offset 60 counts from offset 60 itself, so the first pattern
    // header starts at 60 plus that size.
    size_t at = 60 + Le(b, 60, 4);
    for (int p = 0; p < patterns; ++p) {
        // Each pattern header begins with its own length, with the row count at offset 5 and the
        // packed data size at offset 7; the packed data starts right after the header.
        const size_t data = at + Le(b, at, 4);
        const int rows = static_cast<int>(Le(b, at + 5, 2));
        const size_t size = Le(b, at + 7, 2);
        if (p == firstPattern) {
            xm.rows = rows;
            size_t c = data;
            // Exactly rows * channels cells are produced; once the packed data runs out, the
            // remaining cells stay empty.
            for (int cell = 0; cell < rows * xm.channels; ++cell) {
                int v[5] = {0, 0, 0, 0, 0};
                if (c < data + size) {
                    const int first = b[c++];
                    // With the high bit set, bits 0 to 4 say which of note, instrument, volume,
                    // effect and parameter follow. Example: 0x83 0x31 0x01 is note 49, instrument
                    // 1, with nothing else stored.
                    if (first & 0x80) {
                        for (int k = 0; k < 5; ++k)
                            if (first & (1 << k))
                                v[k] = b[c++];
                    } else {
                        // Otherwise the byte itself is the note, and all four other fields follow
                        // it.
                        v[0] = first;
                        for (int k = 1; k < 5; ++k)
                            v[k] = b[c++];
                    }
                }
                xm.cells.push_back({v[0], v[1]});
            }
        }
        // Patterns other than the first played are skipped by their packed size alone.
        at = data + size;
    }
    for (int i = 0; i < instruments; ++i) {
        // The instrument header's size counts from its own start; its sample count sits at offset
        // 27, and the sample headers follow right after the header.
        const uint32_t size = Le(b, at, 4);
        const int count = static_cast<int>(Le(b, at + 27, 2));
        at += size;
        std::vector<XmSampleRead> samples(static_cast<size_t>(count));
        std::vector<uint32_t> lengths;
        for (XmSampleRead& s : samples) {
            // Each 40-byte sample header holds byte lengths at 0, 4 and 8, finetune at 13, type at
            // 14 and relative note at 16; type bits 0 and 1 give the loop mode, and bit 4 marks
            // 16-bit data.
            const uint32_t length = Le(b, at, 4);
            const int type = b[at + 14];
            const int divisor = (type & 0x10) ? 2 : 1;
            s.wide = divisor == 2;
            s.length = static_cast<int>(length) / divisor;
            s.loop = (type & 3) != 0;
            s.loopStart = static_cast<int>(Le(b, at + 4, 4)) / divisor;
            s.loopEnd = s.loopStart + static_cast<int>(Le(b, at + 8, 4)) / divisor;
            s.finetune = static_cast<int8_t>(b[at + 13]);
            s.relativeNote = static_cast<int8_t>(b[at + 16]);
            // The byte length is kept because the data offset must advance by bytes, not samples.
            lengths.push_back(length);
            at += 40;
        }
        // All of an instrument's sample headers come first, then each sample's data in the same
        // order.
        for (size_t s = 0; s < samples.size(); ++s) {
            // Sample data is delta coded: each stored value is added to a running sum that wraps
            // as 16-bit. Example: 8-bit bytes 10, 10, 246 give 2560, 5120, 2560, since 246 << 8
            // taken as int16 is -2560.
            int16_t sum = 0;
            const bool wide = samples[s].wide;
            for (int k = 0; k < samples[s].length; ++k) {
                sum = static_cast<int16_t>(wide ? sum + static_cast<int16_t>(Le(b, at + 2 * static_cast<size_t>(k), 2))
                                                : sum + static_cast<int16_t>(b[at + static_cast<size_t>(k)] << 8));
                samples[s].data.push_back(sum);
            }
            at += lengths[s];
        }
        xm.instruments.push_back(samples);
    }
    // Le reads past the end as zero, so the only sign of a truncated file is the final offset
    // running past the buffer.
    return at <= b.size();
}

// Semitones of a tracker note byte (octave in the high nibble, 1..12 below).
int Semitones(int note) { return (note >> 4) * 12 + (note & 0x0F) - 1; }

// The pitch an XM note plays a sample at: samples a second.
double XmRate(int note, const XmSampleRead& s)
{
    // Note 49 with no relative note or finetune plays at 8363; each semitone multiplies by
    // 2^(1/12), and 128 finetune units make one semitone, hence the division by 1536. Example:
    // note 61 and note 49 with relative note 12 both give 16726.
    return 8363.0 * std::pow(2.0, (note - 49 + s.relativeNote) / 12.0 + s.finetune / 1536.0);
}

// The rate the tracker plays a layer at for a note.
double LayerRate(const CWaveLayer& layer, int note)
{
    // Scales the layer's own rate by the semitone distance from its root. Example: a layer at 8363
    // with root 0x41 (48 semitones) playing 0x51 (60) gives 16726.
    return layer.samplesPerSecond * std::pow(2.0, (Semitones(note) - Semitones(layer.rootNote)) / 12.0);
}

// A layer holds exactly the module sample's data, length and loop.
void ExpectLayerIs(const CWaveLayer& layer, const XmSampleRead& s)
{
    // ASSERT rather than EXPECT, since the loop below indexes both arrays up to s.length.
    ASSERT_EQ(layer.sampleCount, s.length);
    // Loop points are compared only when the module has a real loop; its end may overshoot the
    // sample and is clamped to the length.
    if (s.loop && s.loopEnd > s.loopStart) {
        EXPECT_EQ(layer.loopStart, s.loopStart);
        EXPECT_EQ(layer.loopEnd, std::min(s.loopEnd, s.length));
    }
    ASSERT_NE(layer.samples, nullptr);
    for (int k = 0; k < s.length; ++k)
        ASSERT_EQ(layer.samples[k], s.data[static_cast<size_t>(k)]) << "sample " << k;
}

// Despite the .mod name, the file must begin with the XM signature, or ReadXm fails the test.
const fs::path XmAsMod = "/usr/share/games/tecnoballz/musics/area1-game2.mod";

}  // namespace

TEST_F(ConvertedSong, TheShippedXmPlaysItsOwnSamplesAtItsPitches)
{
    // The module comes from an installed game package; without it the test is skipped, not failed.
    if (!fs::exists(XmAsMod))
        GTEST_SKIP() << "no " << XmAsMod;
    XmRead xm;
    ASSERT_TRUE(ReadXm(ReadBytes(XmAsMod), xm));
    ASSERT_FALSE(xm.instruments.empty());

    m2quom::ConverterOptions options;
    options.dotsplit = 0;
    std::string log;
    const fs::path file = Convert(XmAsMod, options, log);
    ASSERT_FALSE(file.empty()) << log;
    ASSERT_TRUE(Open(file)) << ui.messages;
    EXPECT_EQ(ui.messages, "");
    // The master comes first, and the tracker the module became is at index 1, where the playing
    // check below takes it.
    ASSERT_EQ(song->Machines().size(), 2u);

    // Every instrument is a wave of its number: its samples' layers.
    int withSamples = 0;
    for (size_t i = 0; i < xm.instruments.size(); ++i) {
        SCOPED_TRACE("instrument " + std::to_string(i + 1));
        // Wave slot i holds instrument i + 1, and the wave must exist even for an instrument with
        // no samples, since the check runs before the skip.
        const CWave* wave = song->GetWaveTable().Wave(static_cast<int>(i));
        ASSERT_NE(wave, nullptr);
        const auto& samples = xm.instruments[i];
        if (samples.empty())
            continue;
        ++withSamples;
        ASSERT_EQ(wave->LayerCount(), static_cast<int>(samples.size()));
        // A wave has a single loop flag, compared with the first sample's loop only.
        EXPECT_EQ((wave->flags & WaveFlagLoop) != 0, samples.front().loop);
        for (size_t s = 0; s < samples.size(); ++s)
            ExpectLayerIs(*wave->Layer(static_cast<int>(s)), samples[s]);
    }
    EXPECT_GT(withSamples, 0);

    // The first rows hold the module's notes and waves, and each note
    // plays its sample at the module's pitch.
    StartPlaying();
    Play(1);
    CHostMachine* tracker = song->Machines()[1];
    CPattern* pattern = nullptr;
    // If several tracks use the tracker, the last one's current pattern is the one checked.
    for (const auto& track : song->Tracks())
        if (track->GetMachine() == tracker)
            pattern = track->GetCurrentPattern();
    ASSERT_NE(pattern, nullptr);
    const int noteParam = TrackParam(*pattern, "Note");
    const int waveParam = TrackParam(*pattern, "Wave");
    ASSERT_GE(noteParam, 0);
    ASSERT_GE(waveParam, 0);
    int firstNoteRow = -1, pitched = 0;
    for (int row = 0; row < std::min(16, xm.rows); ++row)
        for (int ch = 0; ch < xm.channels; ++ch) {
            const auto [note, instrument] = xm.cells[static_cast<size_t>(row * xm.channels + ch)];
            // Notes outside 1..96, including 0 for an empty cell, carry no pitch and are skipped.
            if (note < 1 || note > 96)
                continue;
            firstNoteRow = firstNoteRow < 0 ? row : firstNoteRow;
            const int stored = *pattern->GetValuePtr(row, 2, ch, noteParam);
            // XM notes count semitones from 1, while the tracker stores the octave in the high
            // nibble and 1..12 below. Example: XM note 49 gives octave 4, semitone 1, so 0x41;
            // Semitones turns that back into 48 = 49 - 1.
            EXPECT_EQ(stored, ((note - 1) / 12) * 16 + (note - 1) % 12 + 1) << "row " << row << " channel " << ch;
            // Pitch is only checked for instruments with exactly one sample, so layer 0 is the
            // layer the note plays.
            if (instrument < 1 || xm.instruments[static_cast<size_t>(instrument - 1)].size() != 1)
                continue;
            EXPECT_EQ(*pattern->GetValuePtr(row, 2, ch, waveParam), instrument);
            const CWave* wave = song->GetWaveTable().Wave(instrument - 1);
            const XmSampleRead& sample = xm.instruments[static_cast<size_t>(instrument - 1)].front();
            // Comparing a ratio keeps the check free of the absolute rate; the two must agree
            // within 0.1%.
            EXPECT_NEAR(LayerRate(*wave->Layer(0), stored) / XmRate(note, sample), 1.0, 0.001)
                << "row " << row << " channel " << ch;
            ++pitched;
        }
    ASSERT_GE(firstNoteRow, 0);
    EXPECT_GT(pitched, 0);

    const CTimingInfo& timing = playback.timing.info;
    // Rows become output samples at samplesPerTick each, the same scale that LoudestFrom reads.
    const int noteStart = firstNoteRow * timing.samplesPerTick;
    // Plays two ticks past the start of the first note's row; only the output from noteStart on is
    // checked.
    Play(noteStart + 2 * timing.samplesPerTick);
    EXPECT_GT(LoudestFrom(static_cast<size_t>(noteStart)), 1.0f)
        << "silent after the first note of row " << firstNoteRow;
}

TEST_F(ConvertedSong, AConvertedXmSoundsAtTheNotesPitch)
{
    // A looped square wave of 32 samples a period, played by one note.
    std::vector<int> square;
    // 256 samples switching between +12000 and -12000 every 16, so each period is 32 samples and
    // eight periods fill the sample.
    for (int i = 0; i < 256; ++i)
        square.push_back((i / 16) % 2 == 0 ? 12000 : -12000);
    const struct {
        int note, relativeNote, finetune;
    } cases[] = {{61, 0, 0}, {49, 12, 0}, {37, 5, 64}, {54, -7, -100}};
    for (const auto& c : cases) {
        SCOPED_TRACE("note " + std::to_string(c.note) + " relative " + std::to_string(c.relativeNote) +
                     " finetune " + std::to_string(c.finetune));
        XmSample sample = XmSample::of16(square);
        // Type 0x11 sets bit 4 for 16-bit data and bit 0 for a forward loop, the bits ReadXm
        // reads.
        sample.type = 0x11;
        // The loop covers all of the data, so the square repeats without a gap.
        sample.loopLength = static_cast<uint32_t>(sample.data.size());
        sample.relativeNote = static_cast<int8_t>(c.relativeNote);
        sample.finetune = static_cast<int8_t>(c.finetune);
        XmBuilder module(1, 1);
        // One packed cell: 0x83 says note and instrument follow, so the row plays c.note with
        // instrument 1.
        module.pattern(64, {0x83, static_cast<uint8_t>(c.note), 1});
        module.instrument("square", {sample});
        WriteBytes(folder / "square.xm", module.bytes);
        std::string log;
        const fs::path file = Convert(folder / "square.xm", m2quom::ConverterOptions{}, log);
        ASSERT_FALSE(file.empty()) << log;
        ASSERT_TRUE(Open(file)) << ui.messages;

        StartPlaying();
        const int rate = playback.timing.info.samplesPerSecond;
        ASSERT_GT(rate, 0);
        Play(rate);
        // Zero crossings of the last 0.8 seconds, well after the note's start.
        int crossings = 0;
        // The window is the last 0.8 seconds of one second of output, starting 0.2 seconds after
        // the note.
        const size_t from = left.size() - static_cast<size_t>(rate * 4 / 5);
        for (size_t i = from + 1; i < left.size(); ++i)
            crossings += (left[i - 1] < 0.0f) != (left[i] < 0.0f) ? 1 : 0;
        // A square wave crosses zero twice a period, so frequency = crossings / 2 / 0.8 s.
        // Example: note 61 plays at 16726 samples a second, 522.7 periods a second, about 836
        // crossings in the window.
        const double heard = crossings / 2.0 / 0.8;
        const double expected =
            8363.0 * std::pow(2.0, (c.note - 49 + c.relativeNote) / 12.0 + c.finetune / 1536.0) / 32.0;
        // The heard and expected frequencies must agree within 1%.
        EXPECT_NEAR(heard / expected, 1.0, 0.01) << "heard " << heard << " Hz, expected " << expected;
    }
}

TEST_F(ConvertedSong, XiFilesOfASongWithoutWavesLoadIntoTheWaveTable)
{
    std::vector<int> ramp;
    for (int i = 0; i < 100; ++i)
        ramp.push_back(i * 300 - 15000);
    // An 8-bit sample of eight values with a forward loop (type 1), and a 16-bit ramp from -15000
    // in steps of 300 with a forward loop (type 0x11).
    XmSample eight = XmSample::of8({10, 20, 30, 40, 50, 60, 70, 80});
    eight.type = 1;
    eight.loopStart = 2;
    eight.loopLength = 4;
    XmSample sixteen = XmSample::of16(ramp);
    sixteen.type = 0x11;
    sixteen.loopStart = 20;
    sixteen.loopLength = 100;
    XmBuilder module(2, 1);
    // One row with two cells: note 49 with instrument 1, and note 51 with instrument 3.
    module.pattern(1, {0x83, 49, 1, 0x83, 51, 3});
    module.instrument("two", {eight, sixteen});
    // Three instruments: one with two samples, one with none, and one with a single sample.
    module.instrument("none", {});
    module.instrument("plain", {XmSample::of16({5, -5, 5})});
    WriteBytes(folder / "tune.xm", module.bytes);
    XmRead xm;
    // Expected values are read back from the same bytes, so the loop points compared are the ones
    // the module holds.
    ASSERT_TRUE(ReadXm(module.bytes, xm));

    m2quom::ConverterOptions options;
    options.dowave = 1;
    options.xi_dir = (folder / "xi").string() + "/";
    std::string log;
    const fs::path file = Convert(folder / "tune.xm", options, log);
    ASSERT_FALSE(file.empty()) << log;
    // XI files are numbered from 00 by instrument position; only those of the two instruments with
    // samples are checked.
    ASSERT_TRUE(fs::exists(folder / "xi" / "tune00.xi"));
    ASSERT_TRUE(fs::exists(folder / "xi" / "tune02.xi"));

    // The song without waves gets them back from its XI files.
    ASSERT_TRUE(Open(file)) << ui.messages;
    EXPECT_EQ(ui.messages, "");
    CWaveTable& table = song->GetWaveTable();
    // The instrument without samples takes no slot, so "two" is wave 0 and "plain" is wave 1.
    const CWave* two = table.Wave(0);
    ASSERT_NE(two, nullptr);
    ASSERT_EQ(two->LayerCount(), 2);
    ExpectLayerIs(*two->Layer(0), xm.instruments[0][0]);
    ExpectLayerIs(*two->Layer(1), xm.instruments[0][1]);
    // The loop flag is set because the first sample loops.
    EXPECT_NE(two->flags & WaveFlagLoop, 0u);
    const CWave* plain = table.Wave(1);
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(plain->LayerCount(), 1);
    ExpectLayerIs(*plain->Layer(0), xm.instruments[2][0]);

    // And the XI import takes each file as a new wave.
    ASSERT_TRUE(LoadWave(table, 50, (folder / "xi" / "tune00.xi").string().c_str(), "direct"));
    const CWave* direct = table.Wave(50);
    ASSERT_NE(direct, nullptr);
    ASSERT_EQ(direct->LayerCount(), 2);
    ExpectLayerIs(*direct->Layer(0), xm.instruments[0][0]);
    ExpectLayerIs(*direct->Layer(1), xm.instruments[0][1]);
    EXPECT_NE(direct->flags & WaveFlagLoop, 0u);
}

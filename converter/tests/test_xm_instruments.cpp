// XM instruments and XI files: samples become the song's waves with their
// lengths, loops and tuning; a song without waves gets one XI file per
// instrument; an XI input becomes a song of its one wave.
#include "ConversionFixture.h"
#include "GoldenText.h"
#include "ModuleBuilder.h"
#include "SongFileView.h"

#include <cmath>

namespace {

// An XM of one empty pattern and the given instruments.
XmBuilder xmWith(const std::vector<std::pair<std::string, std::vector<XmSample>>>& instruments,
                 const InstrumentBody& body = {}) {
    // Instruments are added in the order given, so the i-th pair becomes instrument i of the song.
    XmBuilder xm(1, 1);
    xm.pattern(1, {0x80});
    for (const auto& [name, samples] : instruments)
        xm.instrument(name, samples, body);
    return xm;
}

XmSample looped(XmSample s, std::uint32_t start, std::uint32_t length) {
    s.loopStart = start;
    s.loopLength = length;
    // Bit 0 of type marks the sample as looped; start and length are stored as given, in the
    // sample's bytes.
    s.type = static_cast<std::uint8_t>(s.type | 1);
    return s;
}

std::vector<int> ramp(int n, int step) {
    // Values run from -15000 to 14999, inside the 16-bit range; with step 97, sample 1 is 97 -
    // 15000 = -14903.
    std::vector<int> v;
    for (int i = 0; i < n; ++i)
        v.push_back((i * step) % 30000 - 15000);
    return v;
}

} // namespace

TEST_F(Converting, XmSamplesBecomeWavesWithTheirLengthsLoopsAndTuning) {
    XmSample eight = looped(XmSample::of8({0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, -0x80}), 2, 4);
    eight.volume = 32;
    // 500 16-bit samples take 1000 bytes, so the byte-counted loop of 100 and 300 becomes samples
    // 50 to 200 in the wave table.
    XmSample sixteen = looped(XmSample::of16(ramp(500, 97)), 100, 300);
    // relativeNote 12 raises the pitch one octave and finetune -64 lowers it half a semitone (1536
    // = 128 * 12), giving the rate 8363 * 2^(1 - 1/24), about 16250.
    sixteen.relativeNote = 12;
    sixteen.finetune = -64;
    const XmBuilder xm = xmWith({{"eight", {eight}}, {"empty", {}}, {"sixteen", {sixteen}}});

    const struct {
        int dowave;
        std::vector<int> waveNumbers;
    } cases[] = {{2, {1, 2, 3}}, {1, {1, 0, 2}}, {0, {1, 0, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE("dowave " + std::to_string(c.dowave));
        ConverterOptions o;
        o.dowave = c.dowave;
        const std::vector<std::uint8_t> song = convert(xm.bytes, o, true);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(conv->instruments[static_cast<std::size_t>(i)].waveNumber, c.waveNumbers[static_cast<std::size_t>(i)]);
        SongFileView view(song);
        ASSERT_EQ(view.problem, "");
        WaveTableView waves(view);
        ASSERT_TRUE(waves.sound);
        if (c.dowave == 0) {
            // With dowave 0 the wave table is written but holds no waves.
            EXPECT_TRUE(waves.waves.empty());
            continue;
        }
        ASSERT_EQ(waves.waves.size(), c.dowave == 2 ? 3u : 2u);
        const WaveTableView::Wave& first = waves.waves.front();
        const WaveTableView::Wave& last = waves.waves.back();
        EXPECT_EQ(first.slot, 0);
        EXPECT_EQ(last.slot, c.dowave == 2 ? 2 : 1);
        EXPECT_EQ(first.name, "eight");
        EXPECT_EQ(first.flags & 1, 1) << "the first sample loops";
        ASSERT_EQ(first.layers.size(), 1u);
        EXPECT_EQ(first.layers[0].length, 8u);
        EXPECT_EQ(first.layers[0].loopStart, 2u);
        // loopEnd is start plus length: 2 + 4 = 6.
        EXPECT_EQ(first.layers[0].loopEnd, 6u);
        EXPECT_EQ(first.layers[0].rate, 8363u);
        EXPECT_EQ(first.layers[0].root, 0x41);
        // 16-bit lengths and loops count samples, also for a song without waves.
        ASSERT_EQ(last.layers.size(), 1u);
        EXPECT_EQ(last.layers[0].length, 500u);
        EXPECT_EQ(last.layers[0].loopStart, 50u);
        EXPECT_EQ(last.layers[0].loopEnd, 200u);
        EXPECT_EQ(last.layers[0].rate, static_cast<std::uint32_t>(8363.0 * std::pow(2.0, 1.0 - 64.0 / 1536.0)));
        if (c.dowave == 2) {
            // The empty instrument is one silent sample, so wave numbers follow instruments.
            EXPECT_EQ(waves.waves[1].layers.at(0).length, 1u);
            ASSERT_EQ(waves.data.size(), 3u);
            for (std::size_t w = 0; w < 3; ++w)
                EXPECT_EQ(waves.data[w].bytes, 2 * waves.waves[w].layers.at(0).length) << "wave " << w;
            // 8-bit samples are widened by 256: 0x10 becomes 0x1000 and -0x80 becomes -0x8000.
            EXPECT_EQ(waves.sample(waves.data[0], 0), 0x1000);
            EXPECT_EQ(waves.sample(waves.data[0], 1), 0x2000);
            EXPECT_EQ(waves.sample(waves.data[0], 7), -0x8000);
            const std::vector<int> expected = ramp(500, 97);
            for (std::size_t s = 0; s < 500; ++s)
                ASSERT_EQ(waves.sample(waves.data[2], s), expected[s]) << "sample " << s;
        } else {
            // With dowave 1 the table names the waves, but the song carries no WAVE chunk with
            // their data.
            EXPECT_EQ(view.find("WAVE"), nullptr);
        }
    }
}

TEST_F(Converting, KeyMapGivesEachSampleItsFirstNoteAndRoot) {
    InstrumentBody body;
    for (int k = 0; k < 96; ++k)
        body.keyMap[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(k < 2 ? 0 : k < 4 ? 1 : 2);
    const XmSample s = XmSample::of8({1, 2, 3, 4});
    const XmBuilder xm = xmWith({{"split", {s, s, s}}}, body);
    const std::vector<std::uint8_t> song = convert(xm.bytes, {}, true);
    const auto& samples = conv->instruments[0].samples;
    ASSERT_EQ(samples.size(), 3u);
    // A sample's first note is its first key index plus one: keys 0, 2 and 4 give notes 1, 3 and
    // 5.
    EXPECT_EQ(samples[0].firstNote, 1);
    EXPECT_EQ(samples[1].firstNote, 3);
    EXPECT_EQ(samples[2].firstNote, 5);
    SongFileView view(song);
    WaveTableView waves(view);
    ASSERT_TRUE(waves.sound);
    ASSERT_EQ(waves.waves.at(0).layers.size(), 3u);
    // Each layer sounds at its module pitch from its first note on: a note
    // that is the layer's root plays at the sample's rate for that note.
    const int roots[3] = {0x01, 0x03, 0x05};
    for (int l = 0; l < 3; ++l) {
        const WaveTableView::Layer& layer = waves.waves[0].layers[static_cast<std::size_t>(l)];
        EXPECT_EQ(layer.root, roots[l]);
        // The rate is 8363 shifted by the note's distance from 49 in semitones; for note 1 that is
        // 8363 * 2^-4, 522 after truncation.
        EXPECT_EQ(layer.rate, static_cast<std::uint32_t>(8363.0 * std::pow(2.0, (samples[static_cast<std::size_t>(l)].firstNote - 49) / 12.0)));
    }
}

// The detailed listing of an instrument shows every field of its header:
// both envelopes with their points, sustain and loops, their types, the
// vibrato, the fade-out and the samples.
TEST_F(Converting, XmInstrumentListingShowsEveryHeaderField) {
    InstrumentBody body;
    for (int k = 0; k < 96; ++k)
        body.keyMap[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(k < 48 ? 0 : 1);
    body.volumePoints = {{0, 0}, {4, 64}, {16, 40}, {40, 32}, {80, 8}, {120, 4}, {200, 0}};
    body.panningPoints = {{0, 32}, {10, 60}, {30, 4}, {50, 32}};
    body.sustainPoint = 2;
    body.volumeLoopStart = 3;
    body.volumeLoopEnd = 5;
    body.panningSustain = 1;
    body.panningLoopStart = 1;
    body.panningLoopEnd = 3;
    body.volumeType = 7;
    body.panningType = 5;
    body.vibratoType = 2;
    body.vibratoSweep = 0x40;
    body.vibratoDepth = 0x0C;
    body.vibratoRate = 0x21;
    body.fadeout = 0x300;
    // Every field gets a distinct value, so each one can be told apart in the golden listing.
    body.reserved = 0xBEEF;
    XmSample low = looped(XmSample::of8({0x10, 0x20, 0x30, 0x40}), 1, 2);
    low.name = "low";
    XmSample high = XmSample::of16({100, -100, 200, -200});
    high.relativeNote = -12;
    high.finetune = -3;
    high.name = "high";
    const XmBuilder xm = xmWith({{"all fields", {low, high}}}, body);
    ConverterOptions o;
    o.dolist = 1;
    convert(xm.bytes, o, true);
    // Only the part from the instrument list up to the next line beginning "pos=" is compared with
    // the golden file.
    const std::size_t from = log.drawn.find("\nInstruments:");
    ASSERT_NE(from, std::string::npos) << log.drawn;
    const std::size_t to = log.drawn.find("\npos=", from);
    ASSERT_NE(to, std::string::npos) << log.drawn;
    expectGolden(fs::path(CONVERSION_GOLDEN) / "xm-instrument-listing.txt", log.drawn.substr(from, to - from) + "\n");
}

TEST_F(Converting, DamagedXmInstruments) {
    XmSample cut = XmSample::of8({1, 2, 3, 4});
    cut.declaredLength = 4000; // the file ends after four bytes
    // cut is the first of two samples in the second instrument; the 8-bit sample after it holds
    // the one byte that cut absorbs.
    XmBuilder cutShort = xmWith({{"first", {XmSample::of8({5, 6})}}, {"cut", {cut, XmSample::of8({7})}}});
    XmSample odd = XmSample::of16({100, 200});
    odd.data.push_back(0xEE); // an odd byte after the words
    XmBuilder oddLength = xmWith({{"odd", {odd, XmSample::of8({0x10})}}});

    // Damaged files end the run with a message.
    XmBuilder shortEmpty(1, 1);
    shortEmpty.pattern(1, {0x80});
    shortEmpty.instrument("empty", {}, {}, 20);
    XmBuilder shortHeader(1, 1);
    shortHeader.pattern(1, {0x80});
    shortHeader.instrument("short", {XmSample::of8({1})}, {}, 200);
    XmBuilder manySamples = xmWith({{"many", {}}});
    // These two bytes are a little-endian sample count: low 0x00 and high 0x01 make 256.
    manySamples.bytes[manySamples.bytes.size() - 33 + 27] = 0x00;
    manySamples.bytes[manySamples.bytes.size() - 33 + 28] = 0x01; // 256 samples
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* message;
    } fatal[] = {
        {"empty instrument of 20 bytes", shortEmpty.bytes, "Empty instrument is too short"},
        {"header shorter than its fields", shortHeader.bytes, "has 200 bytes"},
        {"256 samples", manySamples.bytes, "has 256 samples"},
    };
    for (const auto& f : fatal) {
        SCOPED_TRACE(f.what);
        // Cleared so that the search below only sees this case's log.
        log.drawn.clear();
        // Each damaged file ends the conversion with RunFatal rather than a partial song.
        EXPECT_THROW(convert(f.bytes, {}, true), RunFatal);
        EXPECT_NE(log.drawn.find(f.message), std::string::npos) << log.drawn;
    }

    // A file cut inside a sample keeps what it holds; the wave table and the
    // wave data agree.
    log.drawn.clear();
    std::vector<std::uint8_t> song = convert(cutShort.bytes, {}, true);
    // The log marks the early end of the file with "EOF!!! ".
    EXPECT_NE(log.drawn.find("EOF!!! "), std::string::npos);
    {
        SongFileView view(song);
        WaveTableView waves(view);
        ASSERT_TRUE(waves.sound);
        ASSERT_EQ(waves.waves.size(), 2u);
        ASSERT_EQ(waves.data.size(), 2u);
        ASSERT_EQ(waves.waves[1].layers.size(), 2u);
        // The cut sample takes the rest of the file, its own four bytes and
        // the next sample's one.
        EXPECT_EQ(waves.waves[1].layers[0].length, 5u);
        EXPECT_EQ(waves.waves[1].layers[1].length, 1u) << "a sample with no data left is one silent sample";
        // Both layers share one data block: (5 + 1) samples at two bytes each, 12 bytes.
        EXPECT_EQ(waves.data[1].bytes, 2u * (5 + 1));
    }

    // An odd byte after a 16-bit sample's words does not shift the next sample.
    song = convert(oddLength.bytes, {}, true);
    SongFileView view(song);
    WaveTableView waves(view);
    ASSERT_TRUE(waves.sound);
    ASSERT_EQ(waves.data.size(), 1u);
    // The odd byte is dropped: two 16-bit samples plus the 8-bit one give three samples, six
    // bytes.
    ASSERT_EQ(waves.data[0].bytes, 2u * 3);
    EXPECT_EQ(waves.sample(waves.data[0], 0), 100);
    EXPECT_EQ(waves.sample(waves.data[0], 1), 200);
    // The 8-bit 0x10 is read from its own place and widened to 0x1000, so the odd byte did not
    // shift it.
    EXPECT_EQ(waves.sample(waves.data[0], 2), 0x1000);
}

TEST_F(Converting, AlternateGeneratorsGetOneSilentSampleAWave) {
    const XmBuilder xm = xmWith({{"a", {XmSample::of8({1, 2, 3})}}, {"b", {XmSample::of16(ramp(20, 5))}}});
    // Appends a made-up machine entry to machines.ini in the working folder before converting with
    // dopfun 1.
    std::ofstream(folder / "machines.ini", std::ios::app) << "\"Made-up Organ\" 1 2 3 1 2 3 8 0 Organ\n"
                                                          << ":1 2 : 0 0 0 : 0 0 : 0 0 ff\n";
    ConverterOptions o;
    o.dopfun = 1;
    const std::vector<std::uint8_t> song = convert(xm.bytes, o, true);
    SongFileView view(song);
    WaveTableView waves(view);
    ASSERT_TRUE(waves.sound);
    ASSERT_EQ(waves.waves.size(), 2u);
    // Each wave is cut down to one zero sample of two bytes, whatever its instrument held.
    for (std::size_t w = 0; w < 2; ++w) {
        EXPECT_EQ(waves.waves[w].layers.at(0).length, 1u);
        EXPECT_EQ(waves.data.at(w).bytes, 2u);
        EXPECT_EQ(waves.sample(waves.data[w], 0), 0);
    }
}

TEST_F(Converting, SongWithoutWavesWritesAnXiFileForEachInstrumentWithSamples) {
    // 64 16-bit samples with a byte-counted loop of 8 and 40.
    XmSample s16 = looped(XmSample::of16(ramp(64, 311)), 8, 40);
    s16.relativeNote = -3;
    const XmSample s8 = XmSample::of8({10, -20, 30});
    const XmBuilder xm = xmWith({{"lead", {s16, s8}}, {"nothing", {}}, {"bass", {s8}}});
    const std::vector<std::uint8_t> xmFile = xm.bytes;
    for (const char* name : {"mysong1.xm", "mysong2.xm"})
        writeBytes(folder / name, xmFile);
    ConverterOptions o;
    o.dowave = 1;
    // The trailing "/" is part of the folder string; the folder does not exist yet, so the
    // conversion has to create it.
    o.xi_dir = (folder / "instruments" / "xi").string() + "/"; // not there yet

    ASSERT_TRUE(convert_file(run(o), (folder / "mysong1.xm").string(), (folder / "mysong1.qsn").string())) << log.drawn;
    ASSERT_TRUE(convert_file(run(o), (folder / "mysong2.xm").string(), (folder / "mysong2.qsn").string())) << log.drawn;
    const fs::path xi = folder / "instruments" / "xi";
    // Every instrument with samples has its own file; files of modules
    // whose names begin alike stay apart.
    for (const char* name : {"mysong100.xi", "mysong102.xi", "mysong200.xi", "mysong202.xi"})
        EXPECT_TRUE(fs::exists(xi / name)) << name;
    // A file is named by the module's base name plus a two-digit instrument index from 00: "lead"
    // is 00, "bass" 02, and the empty "nothing" would have been 01.
    EXPECT_FALSE(fs::exists(xi / "mysong101.xi")) << "an empty instrument gets no file";

    const std::vector<std::uint8_t> song = readBytes(folder / "mysong1.qsn");
    SongFileView view(song);
    ASSERT_EQ(view.problem, "");
    WaveTableView waves(view);
    ASSERT_TRUE(waves.sound);
    // Only the two instruments with samples have waves.
    ASSERT_EQ(waves.waves.size(), 2u);
    EXPECT_EQ(waves.waves[0].file, (xi / "mysong100.xi").string());
    EXPECT_EQ(waves.waves[1].file, (xi / "mysong102.xi").string());

    // The file holds the instrument as the XM did: header, samples, data.
    const std::vector<std::uint8_t> file = readBytes(xi / "mysong100.xi");
    // 298 header bytes, plus 40 bytes for each of the two sample headers.
    ASSERT_GE(file.size(), 298u + 80u);
    // Bytes 0-19 hold the signature, 20-42 the name padded with spaces, 43 the byte 0x1A, 44-63
    // the tracker name and 64-65 a little-endian version.
    EXPECT_EQ(std::string(file.begin(), file.begin() + 20), "Extended Instrument:");
    EXPECT_EQ(std::string(file.begin() + 20, file.begin() + 43), " lead" + std::string(18, ' '));
    EXPECT_EQ(file[43], 0x1A);
    EXPECT_EQ(std::string(file.begin() + 44, file.begin() + 64), "FastTracker v2.00   ");
    EXPECT_EQ(file[64] | file[65] << 8, 0x0102);
    // Bytes 296-297 hold the sample count, little-endian.
    EXPECT_EQ(file[296] | file[297] << 8, 2);
    // Reads a little-endian 32-bit value at a byte offset.
    const auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(file[at] | file[at + 1] << 8 | file[at + 2] << 16 | file[at + 3] << 24);
    };
    // Sample headers start at 298 and take 40 bytes each: length, loop start and loop length, with
    // the type at +14 and the relative note at +16.
    EXPECT_EQ(u32(298), s16.data.size());
    // Loop start and length keep the XM's byte counts, unlike the wave table, which counts
    // samples.
    EXPECT_EQ(u32(302), 8u);
    EXPECT_EQ(u32(306), 40u);
    EXPECT_EQ(file[298 + 14], 0x11) << "16-bit, looped";
    EXPECT_EQ(static_cast<std::int8_t>(file[298 + 16]), -3);
    EXPECT_EQ(u32(338), s8.data.size());
    std::vector<std::uint8_t> data = s16.data;
    data.insert(data.end(), s8.data.begin(), s8.data.end());
    // Sample data follows the last header at 298 + 2 * 40 = 378, with the same bytes in the same
    // order as in the XM.
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 378, file.end()), data);

    // A relative folder lies in the folder the converter works in, and the
    // song names its files as the folder is written.
    o.xi_dir = "relative/";
    ASSERT_TRUE(convert_file(run(o), (folder / "mysong1.xm").string(), (folder / "mysong1.qsn").string())) << log.drawn;
    EXPECT_TRUE(fs::exists(folder / "relative" / "mysong100.xi"));
    const std::vector<std::uint8_t> relative = readBytes(folder / "mysong1.qsn");
    SongFileView relativeView(relative);
    WaveTableView relativeWaves(relativeView);
    ASSERT_TRUE(relativeWaves.sound);
    EXPECT_EQ(relativeWaves.waves.at(0).file, "relative/mysong100.xi");
}

TEST_F(Converting, XiInputBecomesASongOfItsOneWave) {
    const XmSample s = looped(XmSample::of16(ramp(100, 77)), 10, 50);
    // The XI holds a looped 16-bit sample and a two-sample 8-bit one.
    writeBytes(folder / "piano.xi", xiFile("Grand", {s, XmSample::of8({4, 5})}));
    const fs::path out = folder / "piano.qsx";
    ASSERT_TRUE(convert_file(run(), (folder / "piano.xi").string(), out.string())) << log.drawn;
    const std::vector<std::uint8_t> song = readBytes(out);
    SongFileView view(song);
    ASSERT_EQ(view.problem, "");
    // The first 16-bit value of each chunk checked here is its count.
    EXPECT_EQ(view.u16(view.find("MACH")->offset), 1) << "the master alone";
    EXPECT_EQ(view.u16(view.find("PATT")->offset), 0);
    const std::size_t sequ = view.find("SEQU")->offset;
    // The sequence gets one pattern's length, while the 16-bit value 12 bytes in, the track count,
    // is zero.
    EXPECT_EQ(view.u32(sequ), 64u) << "one pattern's length";
    EXPECT_EQ(view.u16(sequ + 12), 0) << "no sequence tracks";
    WaveTableView waves(view);
    ASSERT_TRUE(waves.sound);
    ASSERT_EQ(waves.waves.size(), 1u);
    EXPECT_EQ(waves.waves[0].file, (folder / "piano.xi").string());
    // The wave name is the XI's name field as stored: a space, "Grand" and padding to 23
    // characters.
    EXPECT_EQ(waves.waves[0].name, " Grand" + std::string(17, ' '));
    ASSERT_EQ(waves.waves[0].layers.size(), 2u);
    EXPECT_EQ(waves.waves[0].layers[0].length, 100u);
    // The byte-counted loop of 10 and 50 becomes samples 5 to 30.
    EXPECT_EQ(waves.waves[0].layers[0].loopStart, 5u);
    EXPECT_EQ(waves.waves[0].layers[0].loopEnd, 30u);
    ASSERT_EQ(waves.data.size(), 1u);
    // Both layers share one block: 100 + 2 samples at two bytes each.
    EXPECT_EQ(waves.data[0].bytes, 2u * 102);
    EXPECT_NE(std::string(song.begin(), song.end()).find("original xi-File: "), std::string::npos);

    // A file that is not an instrument gives no wave rather than garbage.
    writeBytes(folder / "empty.xi", std::vector<std::uint8_t>(20, 'x'));
    ASSERT_TRUE(convert_file(run(), (folder / "empty.xi").string(), out.string())) << log.drawn;
    const std::vector<std::uint8_t> none = readBytes(out);
    SongFileView noneView(none);
    ASSERT_EQ(noneView.problem, "");
    EXPECT_EQ(noneView.u16(noneView.find("WAVT")->offset), 0);
    EXPECT_EQ(noneView.u16(noneView.find("WAVE")->offset), 0);
}

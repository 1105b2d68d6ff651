/*
 * Reads a module into the conversion model. read_module recognises an XM by its 17-byte header,
 * reads the song name and hands over to the MOD or XM reader, while an S3M is only listed and then
 * ends the run. Each reader is called once per pass. Pass 0 without counting creates the
 * instrument and pattern records, and pass 1 converts. Both walk the patterns in play order
 * through for_each_pattern_as_played, framing each row with begin_row and end_row and passing each
 * cell through cell to translate_cell. Samples and instruments are read after the patterns, and
 * wave data is written only on pass 1. LogSwitch gives the log state back when reading ends.
 */
#include "core/convert/ModuleReader.h"

#include "core/convert/CellTranslate.h"
#include "core/convert/LogSwitch.h"
#include "core/convert/ModXiFile.h"
#include "core/convert/PlayOrder.h"
#include "core/convert/RowTiming.h"
#include "core/convert/WaveData.h"
#include "core/convert/XmInstruments.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

namespace m2quom {

namespace {

// The converter's own Amiga periods, highest first.
constexpr int kPeriods[60] = {1712, 1616, 1525, 1440, 1357, 1281, 1209, 1141, 1077, 1017, 961, 907,
                              856,  808,  762,  720,  678,  640,  604,  570,  538,  508,  480, 453,
                              428,  404,  381,  360,  339,  320,  302,  285,  269,  254,  240, 226,
                              214,  202,  190,  180,  170,  160,  151,  143,  135,  127,  120, 113,
                              107,  101,  95,   90,   85,   80,   76,   71,   67,   64,   60,  57};

// Every MOD pattern has exactly 64 rows.
constexpr int kModRows = 64;
// XM header counts above these bounds end the run as a badly formed file.
constexpr int kMaxXmChannels = 64;
constexpr int kMaxXmInstruments = 128;
constexpr int kMaxXmRows = 256;

// dotsplit 0 puts all channels on one generator plus the master. dotsplit 1 gives each channel its
// own machine, so 8 channels make 9 machines. Any other value gives one machine per instrument,
// set only on the first non-counting pass. A nonzero trackLimit stands in for the channel count.
void setupMachineLayout(Conversion& c) {
    const int used = c.trackLimit != 0 ? c.trackLimit : c.channels;
    switch (c.options.dotsplit) {
    case 0:
        c.machineCount = 2;
        c.tracksPerMachine = used;
        break;
    case 1:
        c.machineCount = used + 1;
        c.tracksPerMachine = 1;
        break;
    default:
        if (c.pass == 0 && !c.counting)
            c.machineCount = c.instrumentCount + 1;
        break;
    }
}

void storePatternCount(Conversion& c, int filePatterns) {
    c.patternCount = filePatterns;
    // Patterns past the cap are dropped and said once, on pass 0. The records are created only on
    // that pass, so later passes keep what the first pass wrote into them.
    if (c.patternCount > kMaxConvPatterns) {
        c.patternCount = kMaxConvPatterns;
        if (c.pass == 0) {
            c.ctx.log.force = 1;
            c.ctx.log.printf("restricted pattern number to %d\n", c.patternCount);
        }
    }
    if (c.pass == 0 && !c.counting)
        c.patterns.assign(static_cast<std::size_t>(c.patternCount), ConvPattern{});
}

// Hands one cell of pattern p to the translation, with the cursors set.
void cell(Conversion& c, int p, int row, int channel, int note, int instrument, int volume, int effect,
          int parameter) {
    // Cells in a dropped pattern, or past the MIDI track limit, are skipped. With dotsplit 2 the
    // machine and track cursors are left as they are.
    if (p >= kMaxConvPatterns || (c.trackLimit != 0 && channel >= c.trackLimit))
        return;
    c.curPattern = p;
    c.curRow = row;
    c.curChannel = channel;
    if (c.options.dotsplit == 0) {
        c.curMachine = 1;
        c.curTrack = channel;
    } else if (c.options.dotsplit == 1) {
        c.curMachine = channel + 1;
        c.curTrack = 0;
    }
    c.ctx.log.printf("%2x %2x %2x %2x %2x  ->", note, instrument, volume, effect, parameter);
    translate_cell(c, note, instrument, volume, effect, parameter);
}

// One 30-byte MOD sample header: a 22-byte name, a length in 16-bit words, finetune, volume, loop
// start and loop length in words. Each word count is doubled into bytes.
void readModSampleHeader(Conversion& c, InputBytes& in, int i, int& wave) {
    RunLog& log = c.ctx.log;
    ConvInstrument& ins = c.instruments[static_cast<std::size_t>(i)];
    if (!in.text(22, ins.name))
        c.fatal("cannot read sample headers");
    log.printf("\nsample:%23s", ins.name.c_str());
    ConvSample& s = ins.samples.front();
    s = ConvSample{};
    s.length = in.u16be() * 2u;
    log.printf(" leng:%lx", static_cast<unsigned long>(s.length));
    // A sample longer than 2 bytes, or any sample when dowave is 2, takes the next wave number.
    // sampleMap is indexed by i + 1 because the module's instrument numbers start at 1.
    if (s.length > 2 || c.options.dowave == 2) {
        ins.waveNumber = ++wave;
        c.sampleMap[static_cast<std::size_t>(i + 1)] = wave;
        ins.sampleCount = 1;
        ins.envelopePoints = 0;
    } else {
        ins.waveNumber = 0;
        c.sampleMap[static_cast<std::size_t>(i + 1)] = 0;
        ins.sampleCount = 0;
    }
    log.printf(" map-> %d", ins.waveNumber);
    const int tune = in.u8();
    const int volume = in.u8();
    log.printf(" tune:%x", tune);
    log.printf(" vol:%x", volume);
    // The low nibble is a signed finetune: 0x0F is -1 and becomes -16, and 0x08 is -8 and becomes
    // -128.
    int fine = tune & 0x0F;
    if (fine > 7)
        fine -= 16;
    s.finetune = fine * 16;
    s.volume = std::min(volume, 64);
    s.loopStart = in.u16be() * 2u;
    s.loopLength = in.u16be() * 2u;
    if (in.eof())
        c.fatal("cannot read sample headers");
    // A loop of one word or less counts as no loop.
    if (s.loopLength <= 2) {
        s.loopLength = 0;
        s.loop = false;
    } else {
        s.loop = true;
    }
    log.printf(" loop:%lx->", static_cast<unsigned long>(s.loopStart));
    log.printf("%lx", static_cast<unsigned long>(s.loopLength));
}

// Reads the song length, the restart byte and 128 order bytes. The first line always lists on pass
// 0, and the order table lists only with dolist.
void readModSongLine(Conversion& c, InputBytes& in, LogSwitch& listing) {
    RunLog& log = c.ctx.log;
    const int length = in.u8();
    const int restart = in.u8();
    listing.set(c.pass == 0);
    log.printf("\nsong: %x  rest: %x", length, restart);
    c.songLength = std::min(length, 128);
    listing.set(c.pass == 0 && c.options.dolist);
    log.printf("\npattern order:");
    for (int e = 0; e < 128; ++e) {
        if (e % 16 == 0)
            log.printf("\n");
        const int p = in.u8();
        c.orders[static_cast<std::size_t>(e)] = ConvOrder{p, 0};
        log.printf("%02x ", p);
    }
    // The reads are checked for the end of the file once, after all of them.
    if (in.eof())
        c.fatal("File too short");
}

void readModSamples(Conversion& c, InputBytes& in) {
    RunLog& log = c.ctx.log;
    // On pass 1 the wave data is begun before the first sample's bytes.
    if (c.pass == 1)
        beginWaveData(c);
    for (int i = 0; i < c.instrumentCount; ++i) {
        ConvInstrument& ins = c.instruments[static_cast<std::size_t>(i)];
        if (ins.waveNumber == 0)
            continue;
        ConvSample& s = ins.samples.front();
        // The entry opened by beginWave is closed by endWave after the wave's samples.
        const std::size_t entry = c.pass == 1 ? beginWave(c, ins.waveNumber - 1) : 0;
        if (s.length > 2) {
            // A sample cut short by the end of the file keeps what is there,
            // and every later wave is still listed (empty), so the wave
            // table and the wave data stay in step.
            const std::uint32_t have = static_cast<std::uint32_t>(std::min<std::size_t>(s.length, in.remaining()));
            if (have < s.length)
                log.printf("EOF!!! reading sample %d byte %d", i, static_cast<int>(have));
            // Only the converting pass keeps the bytes; have is bounded by
            // what is left, so the read cannot fail.
            const std::uint8_t* bytes = in.take(have);
            if (c.pass == 1)
                addWaveSamples8(c, bytes, have);
            // A song without waves loads them from XI files, as an XM's does.
            if (c.pass == 1 && c.options.dowave == 1)
                write_mod_xi_file(c, i, bytes, have);
            ins.byteCount = have * 2;
            s.length = have;
        } else if (c.options.dowave == 2) {
            if (s.length == 2) {
                in.u8();
                in.u8();
            }
            if (c.pass == 1)
                addWaveSample(c, 0);
            ins.byteCount = 2;
            s.length = 1;
            s.loop = false;
            s.loopStart = s.loopLength = 0;
        }
        if (c.pass == 1)
            endWave(c, entry);
    }
    log.printf("\npos=%ld", static_cast<long>(in.position()));
}

void readMod(Conversion& c, InputBytes& in, LogSwitch& listing) {
    RunLog& log = c.ctx.log;
    if (c.pass == 0 && !c.counting) {
        // Records are created only on the first non-counting pass: 32 instruments, each with one
        // sample.
        c.makeInstruments(32);
        for (ConvInstrument& ins : c.instruments)
            ins.samples.resize(1);
    }
    c.bpm = c.initialBpm;
    c.speed = c.initialSpeed;
    c.instrumentCount = 31;
    listing.set(c.pass == 0 && c.options.dolist);
    std::size_t before15 = 0;
    int wave = 0;
    int wavesOfFirst15 = 0;
    for (int i = 0; i < 31; ++i) {
        if (i == 15) {
            // The position and wave count at sample 15 are kept in case the file proves to be the
            // older 15-sample kind, whose song line starts there.
            before15 = in.position();
            wavesOfFirst15 = wave;
        }
        readModSampleHeader(c, in, i, wave);
    }
    c.instrumentsUsed = wave;
    readModSongLine(c, in, listing);

    // The pattern count comes from the highest entry in all 128 orders, not only those within the
    // song length.
    int highest = 0;
    for (int e = 0; e < 128; ++e)
        highest = std::max(highest, c.orders[static_cast<std::size_t>(e)].pattern);
    const int filePatterns = highest + 1;
    listing.set(c.pass == 0);
    log.printf("\n%02x patterns\n", filePatterns);

    // The tag sits at 20 + 31 × 30 + 2 + 128 = 1080.
    in.seek(1080);
    std::string tag;
    if (!in.text(4, tag))
        c.fatal("cannot read tag");
    // A short tag is padded so that the comparisons below simply fail.
    tag.resize(4, ' ');
    log.printf(" tag:%5s\n", tag.c_str());
    static const char* const four[] = {"M.K.", "FLT4", "M!K!", "4CHN", "M&K!"};
    static const char* const eight[] = {"8CHN", "OCTA", "FLT8"};
    c.channels = 0;
    for (const char* t : four)
        if (tag == t)
            c.channels = 4;
    if (tag == "6CHN")
        c.channels = 6;
    for (const char* t : eight)
        if (tag == t)
            c.channels = 8;
    int patterns = filePatterns;
    // No known tag means the 15-sample layout. Its song line starts at 20 + 15 × 30 = 470, samples
    // 15..30 lose their waves, and the pattern count is taken again from the re-read orders.
    if (c.channels == 0) {
        // An older module with 15 samples and no tag.
        c.channels = 4;
        c.instrumentCount = 15;
        c.instrumentsUsed = wavesOfFirst15;
        for (int i = 15; i < 31; ++i) {
            ConvInstrument& ins = c.instruments[static_cast<std::size_t>(i)];
            ins.waveNumber = 0;
            ins.sampleCount = 0;
            c.sampleMap[static_cast<std::size_t>(i + 1)] = 0;
        }
        in.seek(before15);
        readModSongLine(c, in, listing);
        highest = 0;
        for (int e = 0; e < 128; ++e)
            highest = std::max(highest, c.orders[static_cast<std::size_t>(e)].pattern);
        patterns = highest + 1;
    }
    // 64 rows × channels × 4 bytes, which is 1024 for 4 channels.
    const std::size_t patternBytes = static_cast<std::size_t>(kModRows) * c.channels * 4;
    if (in.remaining() < patternBytes * static_cast<std::size_t>(patterns))
        c.fatal("File too short");
    storePatternCount(c, patterns);
    setupMachineLayout(c);

    listing.set(c.pass == 1 && c.options.dolist);
    // Every pattern is there: the length was checked above.
    const std::uint8_t* all = in.take(patternBytes * static_cast<std::size_t>(patterns));
    for_each_pattern_as_played(c, patterns, [&](int p) {
        log.printf("\npatt: %x", p);
        if (p < kMaxConvPatterns && c.pass == 0 && !c.counting)
            c.patterns[static_cast<std::size_t>(p)] = ConvPattern{kModRows, kModRows, 0};
        const std::uint8_t* b = all + patternBytes * static_cast<std::size_t>(p);
        // Eight cells are enough, since no tag gives more than 8 channels.
        std::array<RowCell, 8> cells{};
        for (int row = 0; row < kModRows; ++row) {
            for (int ch = 0; ch < c.channels; ++ch) {
                const std::uint8_t* at = b + (static_cast<std::size_t>(row) * c.channels + ch) * 4;
                // The 12-bit period comes from byte 0's low nibble and byte 1. The instrument is
                // the two high nibbles, the effect is byte 2's low nibble and the parameter is
                // byte 3. Bytes 11 AC 2C 05 give period 428, instrument 0x12, effect 0xC and
                // parameter 5.
                cells[static_cast<std::size_t>(ch)] =
                    RowCell{(at[0] & 0x0F) << 8 | at[1], (at[0] & 0xF0) | (at[2] >> 4), 0, at[2] & 0x0F, at[3]};
            }
            begin_row(c, row, std::span<const RowCell>(cells.data(), static_cast<std::size_t>(c.channels)));
            for (int ch = 0; ch < c.channels; ++ch) {
                const RowCell& v = cells[static_cast<std::size_t>(ch)];
                cell(c, p, row, ch, v.note, v.instrument, v.volume, v.effect, v.parameter);
            }
            end_row(c);
        }
        log.printf("Size: %x (%x)", static_cast<unsigned>(patternBytes), static_cast<unsigned>(patternBytes));
        log.printf("\n\n");
    });
    // Sample data follows the patterns in the file, so it is read after them and never while
    // counting.
    if (!c.counting) {
        listing.set(true);
        readModSamples(c, in);
    }
}

// Reads one packed XM pattern: a header of its own stated length, then packed cell data checked
// against the packed size.
void readXmPattern(Conversion& c, InputBytes& in, int p) {
    RunLog& log = c.ctx.log;
    log.printf("\npatt: %x", p);
    const std::size_t start = in.position();
    const std::uint32_t headerLength = in.u32le();
    const int packing = in.u8();
    const int rows = in.u16le();
    const std::uint32_t packed = in.u16le();
    if (in.eof())
        c.fatal("File too short");
    log.printf(" head: %lx form: %x lines: %x size: %x\n", static_cast<unsigned long>(headerLength), packing,
               rows, static_cast<unsigned>(packed));
    if (rows < 1 || rows > kMaxXmRows)
        c.fatal("Badly formed XM file: a pattern has " + std::to_string(rows) + " rows");
    // The header length is checked against what is left before the seek, so the seek cannot pass
    // the end.
    if (headerLength > in.size() - start)
        c.fatal("File too short");
    in.seek(start + headerLength);
    if (packed > in.remaining())
        c.fatal("File too short");
    const std::size_t dataStart = in.position();
    if (p < kMaxConvPatterns && c.pass == 0 && !c.counting)
        c.patterns[static_cast<std::size_t>(p)] = ConvPattern{rows, rows, 0};
    std::vector<RowCell> cells(static_cast<std::size_t>(c.channels));
    for (int row = 0; row < rows; ++row) {
        int decoded = 0;
        for (int ch = 0; ch < c.channels; ++ch, ++decoded) {
            // Decoding stops where the packed bytes run out. That row keeps only the channels
            // already decoded, and later rows get none, but every row is still framed so the
            // pattern keeps its row count.
            const std::size_t used = in.position() - dataStart;
            if (used == packed)
                break;
            if (used > packed)
                c.fatal("Wrong XM-pattern size!");
            int v[5] = {0, 0, 0, 0, 0};
            const int first = in.u8();
            // With the high bit set, bits 0..4 say which of note, instrument, volume, effect and
            // parameter follow, so 0x83 means note and instrument. Otherwise the byte is the note
            // and all four other fields follow.
            if (first & 0x80) {
                for (int k = 0; k < 5; ++k)
                    if (first & (1 << k))
                        v[k] = in.u8();
            } else {
                v[0] = first;
                for (int k = 1; k < 5; ++k)
                    v[k] = in.u8();
            }
            // Note values above 97 are read as no note.
            if (v[0] > 97)
                v[0] = 0;
            cells[static_cast<std::size_t>(ch)] = RowCell{v[0], v[1], v[2], v[3], v[4]};
        }
        begin_row(c, row, std::span<const RowCell>(cells.data(), static_cast<std::size_t>(decoded)));
        for (int ch = 0; ch < decoded; ++ch) {
            const RowCell& v = cells[static_cast<std::size_t>(ch)];
            cell(c, p, row, ch, v.note, v.instrument, v.volume, v.effect, v.parameter);
        }
        end_row(c);
    }
    const std::size_t used = in.position() - dataStart;
    if (used > packed)
        c.fatal("Wrong XM-pattern size!");
    log.printf("Size: %x (%x)", static_cast<unsigned>(used), static_cast<unsigned>(packed));
    // Leftover bytes are listed and consumed, so the position ends at the end of the packed data.
    for (std::size_t k = used; k < packed; ++k)
        log.printf(" %d", in.u8());
    log.printf("\n\n");
}

void readXm(Conversion& c, InputBytes& in, LogSwitch& listing) {
    RunLog& log = c.ctx.log;
    listing.set(c.pass == 0);
    log.printf(" tag:%x", in.u8());
    std::string tracker;
    if (!in.text(20, tracker))
        c.fatal("Badly formed XM file: cant read tag");
    log.printf(" tracker:%s", tracker.c_str());
    log.printf(" ver: %x\n", in.u16le());
    const std::uint32_t headerSize = in.u32le();
    log.printf("head: %x ", static_cast<unsigned>(headerSize));
    int length = in.u16le();
    // dosminus plays one order entry fewer.
    if (c.options.dosminus)
        length -= 1;
    log.printf("song: %x ", static_cast<unsigned>(length));
    log.printf("loop: %x ", in.u16le());
    const int channels = in.u16le();
    log.printf("chan: %x ", channels);
    const int filePatterns = in.u16le();
    log.printf("patt: %x ", filePatterns);
    const int instruments = in.u16le();
    log.printf("inst: %x ", instruments);
    const int flags = in.u16le();
    // Flag bit 0 gives pitch mode 1 or 2, and pitch_to_note treats both alike.
    c.pitchMode = (flags & 1) + 1;
    log.printf("freq: %x\n", flags);
    c.initialSpeed = c.speed = in.u16le();
    log.printf("temp: %x", c.initialSpeed);
    c.initialBpm = c.bpm = in.u16le();
    log.printf(" bpm: %x\n", c.initialBpm);
    if (in.eof())
        c.fatal("File too short");
    if (channels < 1 || channels > kMaxXmChannels)
        c.fatal("Badly formed XM file: " + std::to_string(channels) + " channels");
    if (filePatterns < 1 || filePatterns > 256)
        c.fatal("Badly formed XM file: " + std::to_string(filePatterns) + " patterns");
    if (instruments > kMaxXmInstruments)
        c.fatal("Badly formed XM file: " + std::to_string(instruments) + " instruments");
    c.channels = channels;
    // The length is clamped, so a dosminus length of -1 becomes 0.
    c.songLength = std::clamp(length, 0, kOrderEntries);
    if (c.pass == 0 && !c.counting) {
        c.instrumentCount = instruments;
        c.instrumentsUsed = 0;
        c.makeInstruments(static_cast<std::size_t>(instruments));
    }
    listing.set(c.pass == 0 && c.options.dolist);
    log.printf("\npattern order:");
    int missing = 0;
    for (int e = 0; e < kOrderEntries; ++e) {
        if (e % 16 == 0)
            log.printf("\n");
        const int p = in.u8();
        log.printf("%02x ", p);
        // An entry naming a pattern the file does not hold is kept as it
        // is, and the song passes over it (see PlayOrder.h).
        if (p >= filePatterns) {
            log.printf("!");
            if (e < c.songLength)
                ++missing;
        }
        c.orders[static_cast<std::size_t>(e)] = ConvOrder{p, 0};
    }
    if (missing > 0 && c.pass == 0 && !c.counting) {
        log.force = 1;
        log.printf("\nWarning: %d order entries name a pattern the file does not hold; the song passes over them",
                   missing);
    }
    storePatternCount(c, filePatterns);
    setupMachineLayout(c);
    // The header size is counted from offset 60: 17 + 20 + 1 + 20 + 2.
    if (headerSize > in.size() || 60 + static_cast<std::size_t>(headerSize) > in.size())
        c.fatal("File too short");
    in.seek(60 + static_cast<std::size_t>(headerSize));
    listing.set(c.pass == 1 && c.options.dolist);
    // The first pass has checked every pattern's sizes; the converting pass
    // finds where each starts to read them in the order the song plays them.
    std::vector<std::size_t> starts;
    // Pass 1 first records where each pattern starts. Its header length is at +0 and its packed
    // size at +7, after the 4-byte length, the packing byte and the 2-byte row count.
    if (c.pass == 1 && !c.counting) {
        for (int p = 0; p < filePatterns; ++p) {
            starts.push_back(in.position());
            const std::size_t start = in.position();
            const std::uint32_t headerLength = in.u32le();
            in.seek(start + 7);
            const std::uint32_t packed = in.u16le();
            if (in.eof() || headerLength > in.size() - start)
                c.fatal("File too short");
            in.seek(start + headerLength);
            in.skip(packed);
        }
    }
    // After this pre-scan, the end is where the instruments begin, and the position is returned
    // there after the patterns are read out of order. With no starts recorded, each pattern is
    // read from wherever the last one left off.
    const std::size_t end = in.position();
    for_each_pattern_as_played(c, filePatterns, [&](int p) {
        if (!starts.empty())
            in.seek(starts[static_cast<std::size_t>(p)]);
        readXmPattern(c, in, p);
    });
    if (!starts.empty())
        in.seek(end);
    if (!c.counting)
        read_xm_instruments(c, in, 0);
}

void listS3m(Conversion& c, InputBytes& in, LogSwitch& listing) {
    RunLog& log = c.ctx.log;
    listing.set(c.pass == 0 && c.options.dolist);
    // The check reads two bytes from just after the 28-byte name.
    if (in.u16le() != 0x101A)
        c.fatal("Badly formed S3M file: wrong tag");
    in.u16le();
    const int orders = in.u16le();
    const int instruments = in.u16le();
    const int patterns = in.u16le();
    log.printf(" song:%x instr:%x pat:%x", orders, instruments, patterns);
    log.printf(" flag:%x", in.u16le());
    log.printf(" vers:%x", in.u16le());
    log.printf(" sfmt:%x", in.u16le());
    std::string tag;
    if (!in.text(4, tag))
        c.fatal("Badly formed S3M file: cant read tag2");
    log.printf(" tag2:%s", tag.c_str());
    log.printf("\nvol:%x", in.u8());
    log.printf(" speed:%x", in.u8());
    log.printf(" temp:%x", in.u8());
    log.printf(" mvol:%x", in.u8());
    log.printf(" uclk:%x", in.u8());
    log.printf(" cpan:%x", in.u8());
    for (int k = 0; k < 4; ++k)
        in.u16le();
    log.printf(" spec:%x \nchannelsettings:", in.u16le());
    for (int k = 0; k < 32; ++k) {
        log.printf("%2x ", in.u8());
        if (k % 16 == 15)
            log.printf("\n");
    }
    // Every order byte and every instrument and pattern offset word must fit in what is left.
    if (in.eof() || orders > kOrderEntries ||
        static_cast<std::size_t>(orders) + 2u * (static_cast<std::size_t>(instruments) + patterns) > in.remaining())
        c.fatal("File too short");
    log.printf("\npattern order:");
    for (int e = 0; e < orders; ++e) {
        if (e % 16 == 0)
            log.printf("\n");
        log.printf("%02x ", in.u8());
    }
    std::vector<std::size_t> offsets;
    log.printf(" instrPt:");
    for (int i = 0; i < instruments; ++i) {
        // Offsets are stored in 16-byte units.
        offsets.push_back(in.u16le() * std::size_t{16});
        log.printf("%4x ", static_cast<unsigned>(offsets.back()));
        if (i % 10 == 9)
            log.printf("\n");
    }
    log.printf(" patPt:");
    for (int i = 0; i < patterns; ++i) {
        log.printf("%4x ", static_cast<unsigned>(in.u16le() * 16u));
        if (i % 10 == 9)
            log.printf("\n");
    }
    for (int i = 0; i < instruments; ++i) {
        log.printf("\n\ninstrument %d", i);
        // An 80-byte instrument record that would pass the end of the file is only noted.
        if (offsets[static_cast<std::size_t>(i)] + 80 > in.size()) {
            log.printf(" lies outside the file");
            continue;
        }
        in.seek(offsets[static_cast<std::size_t>(i)]);
        std::string record;
        in.text(80, record);
    }
    // An S3M always ends the run after its listing.
    c.fatal("S3M modules are listed, not converted");
}

} // namespace

// Mode 0 looks up the first of the module's periods at or below the pitch and adds 24, so period
// 428 is index 24, giving 48. The note is packed as the octave in the high nibble and the semitone
// plus 1 in the low nibble, so 48 becomes 0x41. Periods below 57 give index 60. A negative note
// becomes 0, which packs to 0x01.
std::uint8_t pitch_to_note(int pitch, int pitchMode, int transpose) {
    int n = 0;
    switch (pitchMode) {
    case 0: {
        int i = 0;
        while (i < 60 && kPeriods[i] > pitch)
            ++i;
        n = i + 24;
        break;
    }
    case 1:
    case 2:
        n = pitch - 1;
        break;
    case 3:
        n = pitch;
        break;
    default:
        n = 0;
        break;
    }
    n += transpose;
    if (n < 0)
        n = 0;
    return static_cast<std::uint8_t>((n / 12) * 16 + n % 12 + 1);
}

void read_module(Conversion& c, InputBytes& in) {
    RunLog& log = c.ctx.log;
    LogSwitch listing(log);
    listing.set(c.pass == 0);
    // Four channels is the starting count until a reader sets its own.
    c.channels = 4;
    in.seek(0);
    // A file shorter than 17 bytes ends the run here. The position is then set explicitly to just
    // after the header.
    const std::uint8_t* head = in.take(17);
    if (head == nullptr)
        c.fatal("File too short");
    in.seek(17);
    if (std::memcmp(head, "Extended Module: ", 17) == 0) {
        c.xm = true;
        log.printf("XM");
    } else {
        // Whether it is S3M was decided before this call. The name of a MOD or S3M starts at byte
        // 0, hence the rewind.
        log.printf(c.s3m ? "S3M" : "MOD");
        in.seek(0);
        c.xm = false;
    }
    std::string& name = c.moduleName;
    if (!in.text(c.s3m && !c.xm ? 28 : 20, name))
        c.fatal("Badly formed file: cant read name");
    log.printf(" name:%s", name.c_str());
    if (c.midi && c.xm) {
        // For a MIDI-made XM, the first two characters of the name give the track limit. atoi
        // gives 0 for non-digits and a negative value is raised to 0, and 0 means all channels are
        // used.
        c.trackLimit = std::max(0, std::atoi(name.substr(0, 2).c_str()));
        log.printf("\nMidifile %s,Input restricted to %d tracks\n", c.sourceName.c_str(), c.trackLimit);
        c.ticksPerBeatFactor = 4;
    }
    if (c.xm)
        readXm(c, in, listing);
    else if (c.s3m)
        listS3m(c, in, listing);
    else
        readMod(c, in, listing);
}

} // namespace m2quom

// Reading the chunks of RIFF WAVE files, sound and damaged, from disk and
// from memory.
#include "WaveFileTestSupport.h"
#include "wavefile/RiffWave.h"

#include <sys/stat.h>

using namespace wavetest;

namespace {

// Runs WaveLoadFile on bytes held in memory and on the same bytes in a file.
struct LoadBoth {
    // Every case runs through both kinds of CByteSource, so each check also shows that reading
    // from memory and reading from a file agree.
    explicit LoadBoth(const Bytes& bytes) {
        CByteSource memory;
        memory.OpenMemory(bytes.data(), bytes.size());
        memoryError = WaveLoadFile(memory, memoryFormat, memoryData);

        // The folder and its file are removed when the constructor returns; WaveLoadFile has
        // already finished with them by then.
        TempDir dir;
        WriteFile(dir / "x.wav", bytes);
        CByteSource file;
        EXPECT_TRUE(file.OpenFile((dir / "x.wav").c_str()));
        fileError = WaveLoadFile(file, format, data);
    }
    uint32_t fileError = 0, memoryError = 0;
    CWaveFormat format, memoryFormat;
    Bytes data, memoryData;
};

// MonoFmt is the 16-byte format body that is expected to be accepted; ThreeSamples is a 6-byte
// data body.
const Bytes MonoFmt = Fmt(WaveFormatPcm, 1, 22050, 16);
const Bytes ThreeSamples = Samples({1, -2, 300});

TEST(RiffWave, ReadsFormatAndDataAmongOtherChunks) {
    struct Case {
        const char* what;
        Bytes file;
    };
    // With its pad byte this chunk takes 8 + 6 bytes, so a reader that skips only 5 body bytes
    // would miss the next chunk header.
    const Bytes oddList = Chunk("LIST", {'a', 'b', 'c', 'd', 'e'});  // 5 bytes and a pad byte
    const Case cases[] = {
        {"plain", Riff({Chunk("fmt ", MonoFmt), Chunk("data", ThreeSamples)})},
        {"odd-sized chunk before fmt and before data",
         Riff({oddList, Chunk("fmt ", MonoFmt), oddList, Chunk("data", ThreeSamples)})},
        {"data before fmt", Riff({Chunk("data", ThreeSamples), Chunk("fmt ", MonoFmt)})},
        {"streamed: RIFF size unknown", Riff({Chunk("fmt ", MonoFmt), Chunk("data", ThreeSamples)}, 0xFFFFFFFF)},
        {"fmt of 18 bytes", Riff({Chunk("fmt ", [] { Bytes f = MonoFmt; Put16(f, 0); return f; }()),
                                 Chunk("data", ThreeSamples)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LoadBoth got(c.file);
        // ASSERT ends the case on an error, so the format and data checks below are not run
        // against nothing.
        ASSERT_EQ(got.fileError, waveerr::Ok);
        ASSERT_EQ(got.memoryError, waveerr::Ok);
        EXPECT_EQ(got.format.formatTag, WaveFormatPcm);
        EXPECT_EQ(got.format.channels, 1);
        EXPECT_EQ(got.format.samplesPerSec, 22050u);
        EXPECT_EQ(got.format.bitsPerSample, 16);
        EXPECT_EQ(got.data, ThreeSamples);
        EXPECT_EQ(got.memoryData, ThreeSamples);
    }
}

TEST(RiffWave, RefusesDamagedFilesWithTheirCode) {
    // The cut keeps the 12-byte RIFF header, the 8-byte chunk header and 10 of the 16 format
    // bytes.
    Bytes fmtCutShort = Riff({Chunk("fmt ", MonoFmt)});
    fmtCutShort.resize(12 + 8 + 10);  // the format chunk declares 16 bytes, 10 are there
    // The data chunk declares 12 bytes; after cutting 5, only 7 remain.
    Bytes dataCutShort = Riff({Chunk("fmt ", MonoFmt), Chunk("data", Samples({1, 2, 3, 4, 5, 6}))});
    dataCutShort.resize(dataCutShort.size() - 5);
    // Format tag 2 with an extra-size field of 32, while the whole chunk body is only 18 bytes
    // long.
    Bytes adpcm = Fmt(2, 1, 22050, 16);
    Put16(adpcm, 32);  // 32 extra bytes declared in an 18-byte chunk

    struct Case {
        const char* what;
        Bytes file;
        uint32_t error;
    };
    // "header cut short" has 6 of the 12 header bytes; "not RIFF" changes the last letter of
    // "RIFF"; "not WAVE" changes the first letter of "WAVE" at offset 8.
    const Case cases[] = {
        {"empty", {}, waveerr::NotWave},
        {"header cut short", {'R', 'I', 'F', 'F', 8, 0}, waveerr::NotWave},
        {"not RIFF", [] { Bytes b = Riff({Chunk("fmt ", MonoFmt)}); b[3] = 'X'; return b; }(), waveerr::NotWave},
        {"not WAVE", [] { Bytes b = Riff({Chunk("fmt ", MonoFmt)}); b[8] = 'A'; return b; }(), waveerr::NotWave},
        {"no fmt", Riff({Chunk("data", ThreeSamples)}), waveerr::ChunkNotFound},
        {"no data", Riff({Chunk("fmt ", MonoFmt)}), waveerr::ChunkNotFound},
        {"fmt under 16 bytes", Riff({Chunk("fmt ", Bytes(MonoFmt.begin(), MonoFmt.begin() + 14)),
                                     Chunk("data", ThreeSamples)}),
         waveerr::NotWave},
        {"fmt cut short by the end of the file", fmtCutShort, waveerr::CantReadFormat},
        {"extra format bytes past the chunk", Riff({Chunk("fmt ", adpcm), Chunk("data", ThreeSamples)}),
         waveerr::NotWave},
        {"chunk before fmt sized past the end", Riff({Chunk("junk", {1, 2}, 1000), Chunk("fmt ", MonoFmt)}),
         waveerr::ChunkNotFound},
        {"data sized past the end", Riff({Chunk("fmt ", MonoFmt), Chunk("data", ThreeSamples, 7)}),
         waveerr::DataEndsEarly},
        {"data of 4 GiB declared", Riff({Chunk("fmt ", MonoFmt), Chunk("data", ThreeSamples, 0xFFFFFFFF)}),
         waveerr::DataEndsEarly},
        {"data cut short", dataCutShort, waveerr::DataEndsEarly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LoadBoth got(c.file);
        EXPECT_EQ(got.fileError, c.error);
        EXPECT_EQ(got.memoryError, c.error);
        // Every refusal is expected to leave data empty and channels at 0, so a failed load leaves
        // nothing half filled.
        EXPECT_TRUE(got.data.empty());
        EXPECT_EQ(got.format.channels, 0);
    }
}

// Reads through a 3-byte buffer: the 10-byte body comes back as 3, 3, 3 and 1 bytes, and the loop
// stops at the first short read.
TEST(RiffWave, DataIsReadInPiecesUpToItsEnd) {
    const Bytes body = Samples({10, 20, 30, 40, 50});
    const Bytes file = Riff({Chunk("fmt ", MonoFmt), Chunk("data", body), Chunk("LIST", {9, 9, 9, 9})});
    CByteSource source;
    source.OpenMemory(file.data(), file.size());
    CWaveFormat format;
    CRiffChunk riff, data;
    // The calls come in order: open and read the format, find the data chunk, then read it piece
    // by piece.
    ASSERT_EQ(WaveOpenFile(source, format, riff), waveerr::Ok);
    ASSERT_EQ(WaveStartDataRead(source, riff, data), waveerr::Ok);
    Bytes got;
    uint8_t piece[3];
    uint32_t read = 0;
    do {
        ASSERT_EQ(WaveReadFile(source, sizeof piece, piece, data, read), waveerr::Ok);
        got.insert(got.end(), piece, piece + read);
    } while (read == sizeof piece);
    // Nothing of the chunk after it.
    EXPECT_EQ(got, body);
}

// A missing path, a directory and a FIFO are each expected to fail OpenFile, and WaveLoadFile on
// the unopened source is expected to give CantOpen.
TEST(RiffWave, OpensOnlyRegularFiles) {
    TempDir dir;
    // Opening a FIFO for reading normally blocks until some process opens it for writing, so this
    // test would hang if the FIFO were not refused before it is opened.
    ASSERT_EQ(mkfifo((dir / "fifo.wav").c_str(), 0600), 0);
    for (const std::string& path : {dir / "missing.wav", dir.Path().string(), dir / "fifo.wav"}) {
        SCOPED_TRACE(path);
        CByteSource source;
        // A FIFO must be refused at once, not waited on.
        EXPECT_FALSE(source.OpenFile(path.c_str()));
        CWaveFormat format;
        Bytes data;
        EXPECT_EQ(WaveLoadFile(source, format, data), waveerr::CantOpen);
    }
}

TEST(RiffWave, TakesOnlySixteenBitMonoPcm) {
    // Builds 22 extra bytes: the 6 named in the comment below, then a 16-byte sub-format whose
    // first byte is subFormat; the cases use 1 and 3 for it.
    auto extensible = [](uint16_t channels, uint16_t bits, uint16_t subFormat) {
        CWaveFormat f;
        f.formatTag = WaveFormatExtensible;
        f.channels = channels;
        f.bitsPerSample = bits;
        f.extra = {16, 0, 4, 0, 0, 0};  // valid bits, channel mask
        f.extra.insert(f.extra.end(), {static_cast<uint8_t>(subFormat), 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA,
                                       0, 0x38, 0x9B, 0x71});
        f.extraSize = static_cast<uint16_t>(f.extra.size());
        return f;
    };
    auto plain = [](uint16_t tag, uint16_t channels, uint16_t bits) {
        CWaveFormat f;
        f.formatTag = tag;
        f.channels = channels;
        f.bitsPerSample = bits;
        return f;
    };
    struct Case {
        const char* what;
        CWaveFormat format;
        bool taken;
    };
    // Only 16-bit mono is expected to be taken, either as plain tag 1 or as extensible with
    // sub-format 1.
    const Case cases[] = {
        {"PCM 16-bit mono", plain(1, 1, 16), true},
        {"extensible PCM 16-bit mono", extensible(1, 16, 1), true},
        {"PCM 16-bit stereo", plain(1, 2, 16), false},
        {"PCM 8-bit mono", plain(1, 1, 8), false},
        {"PCM 24-bit mono", plain(1, 1, 24), false},
        {"compressed 16-bit mono", plain(2, 1, 16), false},
        {"extensible float mono", extensible(1, 16, 3), false},
        {"extensible without its sub-format", [&] { CWaveFormat f = extensible(1, 16, 1); f.extra.resize(10); return f; }(),
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPcm16Mono(c.format), c.taken) << c.what;
}

}  // namespace

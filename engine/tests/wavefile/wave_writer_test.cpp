// Writing streamed RIFF WAVE files: the layout, the chunk sizes and sample
// count fixed at close, and files that stay valid when the disk is full,
// a size limit is met or the format's limit is reached.
#include "WaveFileTestSupport.h"
#include "wavefile/LittleEndian.h"
#include "wavefile/WaveWriter.h"

#include <cerrno>
#include <csignal>
#include <utility>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace wavetest;

namespace {

// Stereo 16-bit PCM: each frame is two channels of two bytes, so blockAlign is 4 and
// avgBytesPerSec is rate × 4; 44100 gives the 176400 checked below.
CWaveFormat StereoPcm16(uint32_t rate) {
    CWaveFormat format;
    format.formatTag = WaveFormatPcm;
    format.channels = 2;
    format.samplesPerSec = rate;
    format.avgBytesPerSec = rate * 4;
    format.blockAlign = 4;
    format.bitsPerSample = 16;
    return format;
}

// Byte i is start + 7i cut to 8 bits, e.g. 0, 7, 14, 21, 28 for n = 5. Because 7 is odd, the
// pattern repeats only every 256 bytes, so a block written twice or out of order shows in the
// comparison.
Bytes Counting(size_t n, int start = 0) {
    Bytes bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>(start + static_cast<int>(i) * 7);
    return bytes;
}

// What a reader of the file finds, checked against the file's own size.
struct ReadBack {
    // Keeps the file's bytes for checking offsets directly, and also parses it the way a reader
    // would, so layout and parse are checked apart.
    explicit ReadBack(const std::string& path) : raw(ReadFile(path)) {
        CByteSource source;
        EXPECT_TRUE(source.OpenFile(path.c_str()));
        error = WaveLoadFile(source, format, data);
    }
    // Answers 0 when the file is too short to hold the four bytes, so a truncated file fails the
    // comparison instead of reading past the end of raw.
    uint32_t U32(size_t offset) const { return raw.size() >= offset + 4 ? le::U32(raw.data() + offset) : 0; }
    Bytes raw;
    uint32_t error = 1;
    CWaveFormat format;
    Bytes data;
};

// The 48-byte header ahead of the data chunk of a PCM file.
constexpr size_t FactCount = 44;
// The "data" id sits at 48 and its size at 52, so samples start at 56, the figure the
// file-size-limit test subtracts.
constexpr size_t DataHeader = 48;

// The RIFF size is the file size less its own 8-byte id and size. Fact holds the frame count, and
// data holds frames × 4 bytes with nothing after it, e.g. 768 frames give 3072 data bytes and a
// 3128-byte file.
void ExpectValidPcm(const ReadBack& file, uint32_t frames) {
    ASSERT_EQ(file.error, waveerr::Ok);
    EXPECT_EQ(std::string(file.raw.begin(), file.raw.begin() + 4), "RIFF");
    EXPECT_EQ(file.U32(4), file.raw.size() - 8);
    EXPECT_EQ(std::string(file.raw.begin() + 36, file.raw.begin() + 40), "fact");
    EXPECT_EQ(file.U32(FactCount), frames);
    EXPECT_EQ(std::string(file.raw.begin() + DataHeader, file.raw.begin() + DataHeader + 4), "data");
    EXPECT_EQ(file.U32(DataHeader + 4), frames * 4u);
    EXPECT_EQ(file.raw.size(), DataHeader + 8 + frames * 4u);
}

TEST(WaveWriter, WritesStereoPcmThatReadsBack) {
    TempDir dir;
    const std::string path = dir / "take.wav";
    const Bytes samples = Counting(3 * 1024);
    CWaveWriteFile file;
    ASSERT_EQ(WaveCreateFile(path, StereoPcm16(44100), file), waveerr::Ok);
    ASSERT_EQ(WaveStartDataWrite(file), waveerr::Ok);
    for (int block = 0; block < 3; ++block) {
        uint32_t written = 0;
        ASSERT_EQ(WaveWriteFile(file, 1024, samples.data() + block * 1024, written), waveerr::Ok);
        EXPECT_EQ(written, 1024u);
    }
    // Three blocks of 1024 bytes are 3072 bytes, which is 768 frames of 4 bytes, the count close
    // is given.
    ASSERT_EQ(WaveCloseWriteFile(file, 768), waveerr::Ok);
    EXPECT_FALSE(file.IsOpen());

    const ReadBack back(path);
    ExpectValidPcm(back, 768);
    EXPECT_EQ(back.format.formatTag, WaveFormatPcm);
    EXPECT_EQ(back.format.channels, 2);
    EXPECT_EQ(back.format.samplesPerSec, 44100u);
    EXPECT_EQ(back.format.avgBytesPerSec, 176400u);
    EXPECT_EQ(back.format.blockAlign, 4);
    EXPECT_EQ(back.format.bitsPerSample, 16);
    EXPECT_EQ(back.data, samples);
}

// Five 1-byte samples and three extra format bytes give odd lengths. RIFF chunks are padded to
// even length, so the file size must come out even and the RIFF size must still match it.
TEST(WaveWriter, PadsOddChunksAndKeepsAFormatsExtraBytes) {
    TempDir dir;
    const std::string path = dir / "odd.wav";
    CWaveFormat format;
    format.formatTag = 3;
    format.channels = 1;
    format.samplesPerSec = 8000;
    format.avgBytesPerSec = 8000;
    format.blockAlign = 1;
    format.bitsPerSample = 8;
    format.extraSize = 3;
    format.extra = {9, 8, 7};
    CWaveWriteFile file;
    ASSERT_EQ(WaveCreateFile(path, format, file), waveerr::Ok);
    ASSERT_EQ(WaveStartDataWrite(file), waveerr::Ok);
    const Bytes samples = Counting(5);
    uint32_t written = 0;
    ASSERT_EQ(WaveWriteFile(file, 5, samples.data(), written), waveerr::Ok);
    ASSERT_EQ(WaveCloseWriteFile(file, 5), waveerr::Ok);

    const ReadBack back(path);
    ASSERT_EQ(back.error, waveerr::Ok);
    EXPECT_EQ(back.format.extra, format.extra);
    EXPECT_EQ(back.data, samples);
    EXPECT_EQ(back.raw.size() % 2, 0u);
    EXPECT_EQ(back.U32(4), back.raw.size() - 8);
}

TEST(WaveWriter, StopsAtTheDataLimitInWholeFrames) {
    TempDir dir;
    const std::string path = dir / "long.wav";
    CWaveWriteFile file;
    ASSERT_EQ(WaveCreateFile(path, StereoPcm16(48000), file), waveerr::Ok);
    // The format's own limit: the RIFF size just fits a u32.
    EXPECT_EQ(file.maxDataBytes, 0xFFFFFFCCu);
    // 0xFFFFFFCC data bytes plus the 48 header bytes counted in the RIFF size give 0xFFFFFFFC.
    // Lowering the limit to 1000 bytes, which is 250 frames, lets the test reach it: a 1024-byte
    // write then takes only 1000.
    file.maxDataBytes = 1000;
    ASSERT_EQ(WaveStartDataWrite(file), waveerr::Ok);
    const Bytes samples = Counting(1024);
    uint32_t written = 0;
    ASSERT_EQ(WaveWriteFile(file, 1024, samples.data(), written), waveerr::Ok);
    EXPECT_EQ(written, 1000u);
    EXPECT_TRUE(file.limitReached);
    // Once the limit is reached, further writes still succeed but take nothing.
    ASSERT_EQ(WaveWriteFile(file, 4, samples.data(), written), waveerr::Ok);
    EXPECT_EQ(written, 0u);
    // Close is told 256 frames, yet the fact chunk must show the 250 actually written.
    ASSERT_EQ(WaveCloseWriteFile(file, 256), waveerr::Ok);
    ExpectValidPcm(ReadBack(path), 250);
}

TEST(WaveWriter, RefusesFilesThatCannotBeMade) {
    TempDir dir;
    // Each with the system's reason: no folder, and a device that takes no header.
    const std::pair<std::string, int> cases[] = {{dir / "missing/take.wav", ENOENT}, {"/dev/full", ENOSPC}};
    for (const auto& [path, reason] : cases) {
        CWaveWriteFile file;
        // /dev/full opens but fails every write with ENOSPC, so that failure comes at the header,
        // after the open.
        EXPECT_EQ(WaveCreateFile(path, StereoPcm16(44100), file), waveerr::CantWrite) << path;
        EXPECT_FALSE(file.IsOpen()) << path;
        EXPECT_EQ(file.createError, reason) << path;
    }
}

// The writer goes out of scope without WaveCloseWriteFile, so its destructor must fix the sizes:
// 40 bytes give 10 frames.
TEST(WaveWriter, AFileLeftOpenIsClosedValid) {
    TempDir dir;
    const std::string path = dir / "left.wav";
    {
        CWaveWriteFile file;
        ASSERT_EQ(WaveCreateFile(path, StereoPcm16(22050), file), waveerr::Ok);
        ASSERT_EQ(WaveStartDataWrite(file), waveerr::Ok);
        const Bytes samples = Counting(40);
        uint32_t written = 0;
        ASSERT_EQ(WaveWriteFile(file, 40, samples.data(), written), waveerr::Ok);
    }
    ExpectValidPcm(ReadBack(path), 10);
}

// A child process under a file-size limit that ends inside a frame writes
// until the limit stops it and closes the file.
TEST(WaveWriter, AFileSizeLimitEndsTheDataOnAWholeFrame) {
    TempDir dir;
    const std::string path = dir / "limited.wav";
    constexpr rlim_t Limit = 70001;  // 69945 data bytes: 17486 frames and a part
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Ignoring SIGXFSZ makes a write past the limit fail with EFBIG instead of ending the
        // process, so the writer sees a short write.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{Limit, Limit};
        // RLIMIT_FSIZE caps the bytes a file of this child may hold; the parent's limit is
        // untouched.
        setrlimit(RLIMIT_FSIZE, &limit);
        CWaveWriteFile file;
        if (WaveCreateFile(path, StereoPcm16(44100), file) != waveerr::Ok || WaveStartDataWrite(file) != waveerr::Ok)
            _exit(2);
        const Bytes samples = Counting(1024);
        int code = 3;
        for (int block = 0; block < 200; ++block) {
            uint32_t written = 0;
            if (WaveWriteFile(file, 1024, samples.data(), written) != waveerr::Ok)
                _exit(4);
            if (file.diskFull) {
                code = 0;
                break;
            }
        }
        // Close is told far more frames than were written; the file must still count only the
        // whole frames on disk.
        _exit(WaveCloseWriteFile(file, 200 * 256) == waveerr::Ok ? code : 5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal, such as SIGXFSZ, does not count as exited.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ExpectValidPcm(ReadBack(path), (Limit - 56) / 4);
}

}  // namespace

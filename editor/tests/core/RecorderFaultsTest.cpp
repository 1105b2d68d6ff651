// The recorder's write errors, each provoked where it happens: this binary
// stands in for pwrite and close, and fails the nth call of either on the
// one file a test names (EIO, as a failing device reports), so that the
// start of the data, a write while streaming and the close each fail in
// turn. The user is told why, and the file left behind is valid. It is not
// run under the thread checker, whose own interceptors it would hide.
#include "RecorderTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <string>

#include <sys/syscall.h>
#include <unistd.h>

namespace faults {
// The file's name (its last path part) and the call that fails; 0: none.
std::mutex guard;
std::string name;
std::atomic<int> failingWrite{0};
std::atomic<int> failingClose{0};
std::atomic<int> writes{0};
std::atomic<int> closes{0};

// Whether fd is open on the named file.
bool IsNamedFile(int fd)
{
    std::lock_guard hold(guard);
    if (name.empty())
        return false;
    char link[PATH_MAX];
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(proc.c_str(), link, sizeof link - 1);
    if (n <= 0)
        return false;
    const std::string target(link, static_cast<size_t>(n));
    return target.size() > name.size() && target.compare(target.size() - name.size(), name.size(), name) == 0 &&
           target[target.size() - name.size() - 1] == '/';
}

// The named file's nth pwrite (counting from 1) or nth close fails.
void Arm(const std::string& file, int write, int close)
{
    std::lock_guard hold(guard);
    name = file;
    failingWrite = write;
    failingClose = close;
    writes = 0;
    closes = 0;
}
void Disarm() { Arm({}, 0, 0); }
}  // namespace faults

extern "C" {
ssize_t pwrite(int fd, const void* bytes, size_t n, off_t offset)
{
    if (faults::failingWrite.load() != 0 && faults::IsNamedFile(fd) &&
        faults::writes.fetch_add(1) + 1 == faults::failingWrite.load()) {
        errno = EIO;
        return -1;
    }
    return syscall(SYS_pwrite64, fd, bytes, n, offset);
}
ssize_t pwrite64(int fd, const void* bytes, size_t n, off_t offset) { return pwrite(fd, bytes, n, offset); }
// A failing close still lets the descriptor go, as the kernel's does.
int close(int fd)
{
    const bool fail = faults::failingClose.load() != 0 && faults::IsNamedFile(fd) &&
                      faults::closes.fetch_add(1) + 1 == faults::failingClose.load();
    const int closed = static_cast<int>(syscall(SYS_close, fd));
    if (fail && closed == 0) {
        errno = EIO;
        return -1;
    }
    return closed;
}
}

using namespace recordertest;

namespace {

struct Fault {
    const char* name;
    int failingWrite;  // the file's pwrite calls: 1 the header, 2 the data chunk's start, then one per 64 KiB
    int failingClose;
    bool starts;               // the recording starts at all
    const char* told;          // the message
    uint32_t framesInTheFile;  // 0 when the recording ran to its stop
};

class RecorderFaults : public testing::TestWithParam<Fault> {
protected:
    void TearDown() override { faults::Disarm(); }
};

TEST_P(RecorderFaults, AreToldAndLeaveAValidFile)
{
    const Fault& fault = GetParam();
    TempFolder folder;
    const std::string name = std::string("fault-") + fault.name + ".wav";
    Told told;
    CHardDiskRecorder recorder;
    told.Listen(recorder);
    recorder.SetOutputFile(folder / name);
    recorder.SetAutomatic(true);
    faults::Arm(name, fault.failingWrite, fault.failingClose);
    constexpr uint64_t Fed = 256 * 200;  // 200 KiB: three 64 KiB writes while streaming
    if (!fault.starts) {
        EXPECT_FALSE(recorder.StartIfReady(44100));
        EXPECT_FALSE(recorder.Recording());
    } else {
        ASSERT_TRUE(recorder.StartIfReady(44100));
        FeedCounting(recorder, 0, Fed);
        if (fault.framesInTheFile != 0) {
            // The writer stops by itself; the timer takes it in.
            ASSERT_TRUE(WaitUntil([&] {
                recorder.Poll();
                return !recorder.Recording();
            }));
            // A recording that ended by itself keeps the automatic option.
            EXPECT_TRUE(recorder.Automatic());
        } else {
            ASSERT_TRUE(WaitUntil([&] { return recorder.FramesWritten() == Fed; }));
            recorder.Stop();
        }
    }
    const int failedWrites = faults::failingWrite.load() != 0 && faults::writes.load() >= fault.failingWrite;
    const int failedCloses = faults::failingClose.load() != 0 && faults::closes.load() >= fault.failingClose;
    faults::Disarm();
    EXPECT_EQ(failedWrites + failedCloses, 1) << "the fault was never met";
    EXPECT_EQ(told.texts, std::vector<std::string>{fault.told});

    const WaveFileContents file = ReadWave(folder / name);
    ASSERT_TRUE(file.valid);
    EXPECT_EQ(file.rate, 44100u);
    const uint32_t frames = !fault.starts ? 0 : fault.framesInTheFile != 0 ? fault.framesInTheFile : Fed;
    EXPECT_EQ(file.factFrames, frames);
    EXPECT_EQ(file.samples, CountingSamples(0, frames));

    // The next recording into the same file goes through.
    told.texts.clear();
    ASSERT_TRUE(recorder.StartIfReady(44100));
    FeedCounting(recorder, 0, 1000);
    ASSERT_TRUE(WaitUntil([&] { return recorder.FramesWritten() == 1000; }));
    recorder.Stop();
    EXPECT_TRUE(told.texts.empty());
    EXPECT_EQ(ReadWave(folder / name).factFrames, 1000u);
}

// The second 64 KiB write fails: the file keeps the first 64 KiB, 16384
// frames. A failing close has written every frame before it.
INSTANTIATE_TEST_SUITE_P(
    EachWriteError, RecorderFaults,
    testing::Values(Fault{"start", 2, 0, false, recordermsg::StartDataFailed, 0},
                    Fault{"stream", 4, 0, true, recordermsg::WriteFailed, 16384},
                    Fault{"close", 0, 1, true, recordermsg::CloseFailed, 0}),
    [](const testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

}  // namespace

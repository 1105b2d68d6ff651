// What the recorder and the signal analysis do on the driver's thread: no
// allocation, no mutex and no file write, while the player renders and the
// recorder's writer fills the file. This binary counts every operator new,
// mutex lock and write to a regular file of the thread while it is marked;
// it is not run under the thread checker, whose own mutex interceptors it
// would hide. (Waking the user-interface thread writes to an event
// descriptor, which never waits.)
#include "RecorderTestSupport.h"
#include "SessionTestSupport.h"

#include "core/analysis/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>

#include <dlfcn.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace audiopath {
// Allocations count while either is set; locks and writes while `marked`.
thread_local bool marked = false;
thread_local bool wholeCallback = false;
std::atomic<long> allocations{0};
std::atomic<long> locks{0};
std::atomic<long> writes{0};

bool IsFile(int fd)
{
    struct stat info {};
    return fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}
}  // namespace audiopath

void* operator new(std::size_t size)
{
    if (audiopath::marked || audiopath::wholeCallback)
        audiopath::allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

extern "C" {
int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    using Lock = int (*)(pthread_mutex_t*);
    static std::atomic<Lock> real{nullptr};
    Lock lock = real.load(std::memory_order_relaxed);
    if (!lock) {
        lock = reinterpret_cast<Lock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
        real.store(lock, std::memory_order_relaxed);
    }
    if (audiopath::marked)
        audiopath::locks.fetch_add(1, std::memory_order_relaxed);
    return lock(mutex);
}
ssize_t write(int fd, const void* bytes, size_t n)
{
    if (audiopath::marked && audiopath::IsFile(fd))
        audiopath::writes.fetch_add(1, std::memory_order_relaxed);
    return syscall(SYS_write, fd, bytes, n);
}
ssize_t pwrite(int fd, const void* bytes, size_t n, off_t offset)
{
    if (audiopath::marked && audiopath::IsFile(fd))
        audiopath::writes.fetch_add(1, std::memory_order_relaxed);
    return syscall(SYS_pwrite64, fd, bytes, n, offset);
}
ssize_t pwrite64(int fd, const void* bytes, size_t n, off_t offset) { return pwrite(fd, bytes, n, offset); }
}

using namespace recordertest;

namespace {

// The marks go around exactly our code on the path: the player's song lock,
// which the callback takes by design, stays out of the count.
struct MarkedBlockSink final : IPlayerBlockSink {
    explicit MarkedBlockSink(IPlayerBlockSink& inner) : inner(inner) {}
    void WriteBlock(const float* stereo, int frames) noexcept override
    {
        audiopath::marked = true;
        inner.WriteBlock(stereo, frames);
        audiopath::marked = false;
    }
    IPlayerBlockSink& inner;
};

struct MarkedAnalysisSink final : CAnalysisSink {
    explicit MarkedAnalysisSink(CAnalysisSink& inner) : inner(inner) {}
    void Feed(const float* samples, int n) override
    {
        audiopath::marked = true;
        inner.Feed(samples, n);
        audiopath::marked = false;
    }
    CAnalysisSink& inner;
};

TEST(AudioPath, RecordingAndAnalysingNeitherLockNorAllocateNorWrite)
{
    // The counters themselves see what they should.
    TempFolder folder;
    {
        std::mutex mutex;
        std::FILE* file = std::fopen((folder / "probe").c_str(), "w");
        ASSERT_NE(file, nullptr);
        audiopath::marked = true;
        // Through a volatile pointer: an optimizer may drop a new and delete
        // whose object nothing uses.
        int* volatile probe = new int(1);
        delete probe;
        mutex.lock();
        mutex.unlock();
        ASSERT_EQ(pwrite(fileno(file), "x", 1, 0), 1);
        audiopath::marked = false;
        std::fclose(file);
    }
    ASSERT_EQ(audiopath::allocations.exchange(0), 1);
    ASSERT_EQ(audiopath::locks.exchange(0), 1);
    ASSERT_EQ(audiopath::writes.exchange(0), 1);

    SessionFixture f;
    CHostMachine* noise = f.Add("Test Noise", "Noise");
    ASSERT_TRUE(f.session->Machines().Connect(noise, f.Master(), 16384));
    CHardDiskRecorder& recorder = f.session->Recorder();
    MarkedBlockSink blocks(recorder);
    f.session->Player()->SetBlockSink(&blocks);
    CSignalAnalysis& tap = f.session->Analysis();
    tap.Open(f.Song(), noise);
    MarkedAnalysisSink analysed(tap);
    f.Song().SetAnalysedMachine(noise, &analysed);
    recorder.SetOutputFile(folder / "path.wav");
    ASSERT_TRUE(recorder.StartIfReady(44100));

    // A whole callback allocates nothing either.
    for (int i = 0; i < 3000; ++i) {
        int n = 1 + (i * 97) % 256;
        audiopath::wholeCallback = true;
        f.session->Player()->AudioCallback(&n);
        audiopath::wholeCallback = false;
    }
    recorder.Stop();
    f.Song().SetAnalysedMachine(nullptr, nullptr);
    f.session->Player()->SetBlockSink(&recorder);
    EXPECT_EQ(audiopath::allocations.load(), 0);
    EXPECT_EQ(audiopath::locks.load(), 0);
    EXPECT_EQ(audiopath::writes.load(), 0);
    EXPECT_GT(recorder.FramesWritten(), 300000u);
    EXPECT_TRUE(ReadWave(folder / "path.wav").valid);
    float samples[analysis::Samples];
    EXPECT_TRUE(tap.TakeSamples(samples));
}

}  // namespace

// The ALSA driver against a device of the test configuration that writes
// what it plays into a raw file. Neither the null nor the file device ever
// fails, so this binary stands in for snd_pcm_writei, which the driver
// library finds here first, to make a device go away while it plays.
#include "DriverLibrary.h"
#include "JackTestSupport.h"
#include "TestHost.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace alsafaults {
// From the nth write on (counting from 0), every write fails as on a device
// that was unplugged; -1: none fails.
std::atomic<int> failingFrom{-1};
std::atomic<int> writes{0};
}  // namespace alsafaults

extern "C" __attribute__((visibility("default"))) snd_pcm_sframes_t snd_pcm_writei(snd_pcm_t* pcm, const void* buffer,
                                                                                  snd_pcm_uframes_t size) {
    using Write = snd_pcm_sframes_t (*)(snd_pcm_t*, const void*, snd_pcm_uframes_t);
    // From the library itself: the link may leave it out of this binary's
    // own dependencies, which defines the function and calls none of it.
    static const auto real =
        reinterpret_cast<Write>(dlsym(dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL), "snd_pcm_writei"));
    const int from = alsafaults::failingFrom.load();
    if (from >= 0 && alsafaults::writes.fetch_add(1) >= from) {
        return -ENODEV;
    }
    return real(pcm, buffer, size);
}

namespace drivertest {
namespace {

std::vector<int16_t> ReadSamples(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

TEST(AlsaDriver, WritesTheHostsSamplesToTheDevice) {
    const DriverLibrary library = LoadDriverNamed("ALSA");
    // Its own file: copies of this test may run side by side.
    const std::string capture = testing::TempDir() + "quom-alsa-capture-" + std::to_string(getpid()) + ".raw";
    std::filesystem::remove(capture);
    // Periods that take several host calls each, with short answers.
    ResetSettings({{"Device", "quom_capture:FILE=" + capture}, {"PeriodFrames", "600"}, {"BufferFrames", "2400"}});
    ResetHost(Answer::Pattern);
    DriverPtr driver = NewDriver(library);
    ASSERT_NE(driver, nullptr);
    driver->Initialize(nullptr, &HostCallback);
    ASSERT_TRUE(WaitForCalls(200));
    driver->Close();
    const long long given = Host().framesGiven.load();

    const std::vector<int16_t> samples = ReadSamples(capture);
    ASSERT_EQ(static_cast<long long>(samples.size()), 2 * given);
    EXPECT_EQ(driver->WritePosition(), given);
    for (long long frame = 0; frame < given; ++frame) {
        const auto expected = static_cast<int16_t>(RampValue(frame));
        ASSERT_EQ(samples[2 * frame], expected) << "frame " << frame;
        ASSERT_EQ(samples[2 * frame + 1], -expected) << "frame " << frame;
    }
    std::filesystem::remove(capture);
}

TEST(AlsaDriver, TakesItsShapeFromTheSettings) {
    const DriverLibrary library = LoadDriverNamed("ALSA");
    struct Case {
        const char* rate;
        int expectedRate;
    };
    for (const Case& c : {Case{"48000", 48000}, Case{"11025", 11025}, Case{"1", 8000}, Case{"1000000", 192000}}) {
        ResetSettings({{"Device", "quom_null"}, {"SampleRate", c.rate}});
        ResetHost(Answer::Full);
        DriverPtr driver = NewDriver(library);
        ASSERT_NE(driver, nullptr);
        driver->Initialize(nullptr, &HostCallback);
        EXPECT_TRUE(WaitForCalls(3)) << c.rate;
        EXPECT_EQ(driver->samplesPerSecond, c.expectedRate) << c.rate;
        driver->Close();
    }
}

TEST(AlsaDriver, ADeviceThatGoesAwayWhilePlayingIsToldAndTakenBackWhenThere) {
    const DriverLibrary library = LoadDriverNamed("ALSA");
    ResetSettings({{"Device", "quom_null"}, {"PeriodFrames", "256"}, {"BufferFrames", "1024"}});
    ResetHost(Answer::Full);
    ClearHostMessages();
    DriverPtr driver = NewDriver(library);
    ASSERT_NE(driver, nullptr);
    alsafaults::writes = 0;
    alsafaults::failingFrom = 20;
    driver->Initialize(nullptr, &HostCallback);
    // The driver gives up on the device and says why; no call comes after.
    ASSERT_TRUE(jacktest::WaitUntil([] { return !HostMessages().empty(); }));
    EXPECT_EQ(HostMessages(), std::vector<std::string>{"ALSA: the device stopped: No such device"});
    const int calls = Host().calls.load();
    const int written = driver->WritePosition();
    EXPECT_FALSE(WaitForCalls(1, 0.5));
    EXPECT_EQ(Host().calls.load(), calls);
    EXPECT_EQ(driver->WritePosition(), written);

    // The device is back: taking it again opens it anew, and it plays.
    alsafaults::failingFrom = -1;
    ClearHostMessages();
    EXPECT_TRUE(driver->Enable(true));
    EXPECT_TRUE(WaitForCalls(20));
    EXPECT_GT(driver->WritePosition(), written);
    EXPECT_TRUE(HostMessages().empty());
    driver->Close();
}

}  // namespace
}  // namespace drivertest

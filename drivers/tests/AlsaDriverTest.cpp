// The ALSA driver against a device of the test configuration that writes
// what it plays into a raw file.
#include "DriverLibrary.h"
#include "TestHost.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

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

}  // namespace
}  // namespace drivertest

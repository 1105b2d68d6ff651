// The silent driver stands in for a device: it must keep to the clock.
#include "DriverLibrary.h"
#include "TestHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace drivertest {
namespace {

TEST(SilentDriver, IsTheHostsFallbackByName) {
    const DriverLibrary library = LoadDriverNamed("Silent");
    // rfind at position 0 checks only a prefix: the info name must start with Silent.
    EXPECT_EQ(library.name.rfind("Silent", 0), 0u);
}

TEST(SilentDriver, NeverRunsAheadOfTheClock) {
    const DriverLibrary library = LoadDriverNamed("Silent");
    ResetSettings({{"SampleRate", "8000"}});
    ResetHost(Answer::Full);
    DriverPtr driver = NewDriver(library);
    ASSERT_NE(driver, nullptr);
    // The clock starts before Initialize, so the time spent starting counts toward the allowance.
    const auto start = std::chrono::steady_clock::now();
    driver->Initialize(nullptr, &HostCallback);
    EXPECT_EQ(driver->samplesPerSecond, 8000);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int played = driver->PlayPosition();
    const int written = driver->WritePosition();
    driver->Close();
    // One block is written ahead of the clock, the rest is paced.
    EXPECT_LE(played, seconds * 8000 + 1);
    // After 0.4 s at 8000 Hz this allows 3456 frames written against 3200 frames of clock time.
    EXPECT_LE(written, seconds * 8000 + 256);
    EXPECT_GT(written, 0);
}

TEST(SilentDriver, BoundsItsRateSetting) {
    const DriverLibrary library = LoadDriverNamed("Silent");
    // Each pair is the stored SampleRate and the rate expected: 0 and -5 are raised to 8000,
    // 99999999 is lowered to 192000, and 48000 is kept.
    for (const auto& [stored, expected] : {std::pair{"0", 8000}, {"-5", 8000}, {"48000", 48000}, {"99999999", 192000}}) {
        ResetSettings({{"SampleRate", stored}});
        DriverPtr driver = NewDriver(library);
        ASSERT_NE(driver, nullptr);
        // Each pair gets a fresh driver, configured without Initialize, so only the settings read
        // decides the rate.
        driver->Configure();
        EXPECT_EQ(driver->samplesPerSecond, expected) << stored;
    }
}

}  // namespace
}  // namespace drivertest

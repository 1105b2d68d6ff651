// What every driver in WaveOutput/ must do for the host, whatever its device.
#include "DriverLibrary.h"
#include "TestHost.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace drivertest {
namespace {

using namespace std::chrono_literals;

// Watches a driver's positions: both only move forward, and the play
// position never passes the write position. Positions wrap at 2^32, so they
// are compared by their difference.
class PositionWatch {
public:
    explicit PositionWatch(CWaveOutputDriver& driver) : driver_(driver) {}

    void Sample() {
        const auto play = static_cast<uint32_t>(driver_.PlayPosition());
        const auto write = static_cast<uint32_t>(driver_.WritePosition());
        EXPECT_GE(static_cast<int32_t>(write - play), 0) << "play " << play << " passed write " << write;
        EXPECT_GE(static_cast<int32_t>(play - play_), 0) << "play went back from " << play_ << " to " << play;
        EXPECT_GE(static_cast<int32_t>(write - write_), 0) << "write went back from " << write_ << " to " << write;
        play_ = play;
        write_ = write;
    }

    // Samples while the driver calls back `calls` more times; false when
    // it stopped calling back.
    bool SampleDuring(int calls) {
        const int target = Host().calls.load() + calls;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (Host().calls.load() < target && std::chrono::steady_clock::now() < deadline) {
            Sample();
            std::this_thread::sleep_for(1ms);
        }
        Sample();
        return Host().calls.load() >= target;
    }

private:
    CWaveOutputDriver& driver_;
    uint32_t play_ = 0;
    uint32_t write_ = 0;
};

// True when the driver made no call in a while.
bool StaysQuiet() {
    const int calls = Host().calls.load();
    std::this_thread::sleep_for(100ms);
    return Host().calls.load() == calls;
}

class DriverContract : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        library_ = LoadDriver(GetParam());
        ASSERT_FALSE(library_.name.empty()) << GetParam() << " has no name";
        setup_ = SetupFor(library_.name);
        deviceThere_ = !setup_.needsJackServer || JackServerAnswers();
        ResetSettings(setup_.settings);
        ResetHost(Answer::Full);
    }

    DriverPtr Start(Answer answer = Answer::Full) {
        ResetHost(answer);
        DriverPtr driver = NewDriver(library_);
        EXPECT_NE(driver, nullptr);
        if (driver) {
            driver->Initialize(nullptr, &HostCallback);
        }
        return driver;
    }

    DriverLibrary library_;
    DriverSetup setup_;
    bool deviceThere_ = true;
};

// For the tests that need the driver's device.
#define SKIP_WITHOUT_DEVICE()                 \
    do {                                      \
        if (setup_.needsJackServer) {         \
            SKIP_WITHOUT_JACK_SERVER();       \
        }                                     \
    } while (false)

TEST_P(DriverContract, PlaysExactlyWhatTheHostAnswers) {
    SKIP_WITHOUT_DEVICE();
    for (const Answer answer : {Answer::Full, Answer::Pattern}) {
        SCOPED_TRACE(answer == Answer::Full ? "full answers" : "short answers");
        // A JACK server that reports xruns meanwhile may stop giving the
        // driver's client its cycles: such a run is made again, up to six
        // times, and skipped, saying so, if the server was never quiet.
        DriverPtr driver;
        std::optional<PositionWatch> watch;
        for (int attempt = 1;; ++attempt) {
            const int xruns = setup_.needsJackServer ? JackServerXruns() : 0;
            driver = Start(answer);
            ASSERT_NE(driver, nullptr);
            watch.emplace(*driver);
            if (watch->SampleDuring(60)) break;
            const bool disturbed = setup_.needsJackServer && JackServerXruns() != xruns;
            driver->Close();
            if (!disturbed) FAIL() << "the driver stopped calling back";
            if (attempt == 6) GTEST_SKIP() << "the JACK server reported xruns in every run";
        }
        driver->Close();
        Host().stopped = true;
        watch->Sample();

        EXPECT_EQ(Host().badRequests.load(), 0) << "asked for no frames or more than 256";
        // Every frame the host gave went out, and nothing else.
        EXPECT_EQ(static_cast<uint32_t>(driver->WritePosition()), static_cast<uint32_t>(Host().framesGiven.load()));
        EXPECT_TRUE(StaysQuiet());
        EXPECT_EQ(Host().callsAfterStop.load(), 0);
    }
}

TEST_P(DriverContract, DoesNotSpinWhenTheHostGivesNothing) {
    SKIP_WITHOUT_DEVICE();
    DriverPtr driver = Start(Answer::Nothing);
    ASSERT_NE(driver, nullptr);
    PositionWatch watch(*driver);
    EXPECT_TRUE(watch.SampleDuring(20)) << "the driver stopped calling back";
    driver->Close();
    // Each empty answer is followed by a stretch of silence on the device,
    // not by another call at once.
    EXPECT_LE(Host().calls.load(), driver->WritePosition());
    EXPECT_EQ(Host().framesGiven.load(), 0);
}

TEST_P(DriverContract, EnableReleasesAndRetakesTheDevice) {
    SKIP_WITHOUT_DEVICE();
    DriverPtr driver = Start();
    ASSERT_NE(driver, nullptr);
    PositionWatch watch(*driver);
    EXPECT_TRUE(watch.SampleDuring(10)) << "the driver stopped calling back";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(driver->Enable(false));
        Host().stopped = true;
        EXPECT_TRUE(StaysQuiet());
        EXPECT_EQ(Host().callsAfterStop.load(), 0);
        EXPECT_TRUE(driver->Enable(false)) << "disabling twice is no fault";
        watch.Sample();

        Host().stopped = false;
        EXPECT_TRUE(driver->Enable(true));
        EXPECT_TRUE(driver->Enable(true)) << "enabling twice is no fault";
        EXPECT_TRUE(watch.SampleDuring(10)) << "the driver stopped calling back";
    }
    driver->Close();
}

TEST_P(DriverContract, ConfigureRereadsTheSettings) {
    SKIP_WITHOUT_DEVICE();
    DriverPtr driver = Start();
    ASSERT_NE(driver, nullptr);
    PositionWatch watch(*driver);
    EXPECT_TRUE(watch.SampleDuring(10)) << "the driver stopped calling back";
    const int rateBefore = driver->samplesPerSecond;
    SetSetting("SampleRate", rateBefore == 22050 ? "32000" : "22050");
    driver->Configure();
    if (setup_.followsRateSetting) {
        EXPECT_EQ(driver->samplesPerSecond, rateBefore == 22050 ? 32000 : 22050);
    } else {
        EXPECT_EQ(driver->samplesPerSecond, rateBefore);
    }
    EXPECT_TRUE(watch.SampleDuring(10)) << "the driver stopped calling back";
    driver->Close();
}

TEST_P(DriverContract, IsQuietAfterCloseAndDeletion) {
    SKIP_WITHOUT_DEVICE();
    // Neither Enable nor Close does harm before Initialize.
    {
        ResetHost(Answer::Full);
        DriverPtr driver = NewDriver(library_);
        ASSERT_NE(driver, nullptr);
        EXPECT_FALSE(driver->Enable(true)) << "nothing to call back yet";
        driver->Close();
        EXPECT_EQ(driver->WritePosition(), 0);
        EXPECT_EQ(Host().calls.load(), 0);
    }
    // After Close the driver can't be woken again.
    {
        DriverPtr driver = Start();
        ASSERT_TRUE(WaitForCalls(5));
        driver->Close();
        Host().stopped = true;
        EXPECT_FALSE(driver->Enable(true));
        EXPECT_TRUE(StaysQuiet());
        driver->Close();
        EXPECT_EQ(Host().callsAfterStop.load(), 0);
    }
    // Deleting a running driver stops it.
    {
        DriverPtr driver = Start();
        ASSERT_TRUE(WaitForCalls(5));
        driver.reset();
        Host().stopped = true;
        EXPECT_TRUE(StaysQuiet());
        EXPECT_EQ(Host().callsAfterStop.load(), 0);
    }
}

TEST_P(DriverContract, MissingDeviceFailsCleanly) {
    if (setup_.missingDevice.empty()) {
        GTEST_SKIP() << library_.name << " needs no device";
    }
    ResetSettings(setup_.missingDevice);
    ClearHostMessages();
    DriverPtr driver = Start();
    ASSERT_NE(driver, nullptr);
    // The user is told why, naming the device.
    const std::string device = setup_.missingDevice.begin()->second;
    const std::vector<std::string> told = HostMessages();
    ASSERT_FALSE(told.empty()) << "nothing told to the host";
    EXPECT_NE(told.front().find(device), std::string::npos) << told.front();
    EXPECT_EQ(told.front().rfind(library_.name + ": ", 0), 0u) << told.front();
    EXPECT_FALSE(driver->Enable(true));
    EXPECT_TRUE(StaysQuiet());
    EXPECT_EQ(Host().calls.load(), 0);
    EXPECT_GT(driver->samplesPerSecond, 0);
    if (deviceThere_) {
        // Settings that name a device that is there bring it up.
        ResetSettings(setup_.settings);
        driver->Configure();
        EXPECT_TRUE(WaitForCalls(5));
    }
    driver->Close();
}

std::string TestName(const testing::TestParamInfo<std::string>& info) {
    return std::filesystem::path(info.param).stem().string();
}

INSTANTIATE_TEST_SUITE_P(WaveOutput, DriverContract, testing::ValuesIn(DriverFiles()), TestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(DriverContract);

TEST(ShippedDrivers, AreAllThereUnderTheirNames) {
    std::set<std::string> names;
    for (const auto& file : DriverFiles()) {
        names.insert(LoadDriver(file).name);
    }
    EXPECT_EQ(names, (std::set<std::string>{"ALSA", "JACK", "Silent"}));
}

}  // namespace
}  // namespace drivertest

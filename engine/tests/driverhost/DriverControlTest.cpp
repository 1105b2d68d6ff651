// What the host asks of the current driver: freeing the device, switching,
// positions for the other threads, and closing at exit.
#include "support/FakeDrivers.h"


#include <gtest/gtest.h>

namespace {

using hosttest::FakeDriverFolder;
using hosttest::LentServices;
using hosttest::Log;
using hosttest::MemorySettings;

using Events = std::vector<std::string>;

// One table row: a name for the test, whether the fake driver refuses Enable, the flag
// ToggleFreeAudioDevice should return after each press, and the driver calls expected from all
// presses together. flags must not be empty, as the test reads its last entry.
struct FreeDeviceCase {
    const char* what;
    bool refuse;
    std::vector<bool> flags;  // after each press
    Events calls;
};

class FreeAudioDevice : public testing::TestWithParam<FreeDeviceCase> {};

TEST_P(FreeAudioDevice, TheFlagFollowsWhatTheDriverAgreesTo)
{
    LentServices lent;
    const FreeDeviceCase& c = GetParam();
    FakeDriverFolder folder({"A"});
    MemorySettings settings;
    CAudioDriverHost host(*settings.settings, &folder.loader, nullptr, lent.Services());
    ASSERT_EQ(host.InitAudioDrivers(folder.folder.Path()), AudioDriverStart::Ready);
    // Drops the creation and Initialize events so that only the presses are compared.
    Log().Take();
    // Set after start so only the presses meet the refusal; the next FakeDriverFolder clears it
    // again.
    Log().refuseEnable = c.refuse;

    std::vector<bool> flags;
    // One press per expected flag. In "agrees" the presses ask Enable false, true, false and
    // return true, false, true. In "refuses" each Enable fails, so the device stays held and every
    // press asks to free it again.
    for (std::size_t i = 0; i < c.flags.size(); ++i)
        flags.push_back(host.ToggleFreeAudioDevice());
    EXPECT_EQ(flags, c.flags);
    EXPECT_EQ(host.DeviceFreed(), c.flags.back());
    EXPECT_EQ(Log().Take(), c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, FreeAudioDevice,
    testing::Values(FreeDeviceCase{"agrees", false, {true, false, true},
                                   {"A:Enable false", "A:Enable true", "A:Enable false"}},
                    FreeDeviceCase{"refuses", true, {false, false}, {"A:Enable false", "A:Enable false"}}),
    [](const testing::TestParamInfo<FreeDeviceCase>& info) { return std::string(info.param.what); });

// A sound server that comes back at another rate: the player plays at it
// from the device's return on, not at the rate it had before.
TEST(FreeAudioDevice, TheDeviceTakenBackGivesItsRate)
{
    LentServices lent;
    FakeDriverFolder folder({"A"});
    MemorySettings settings;
    CAudioDriverHost host(*settings.settings, &folder.loader, nullptr, lent.Services());
    ASSERT_EQ(host.InitAudioDrivers(folder.folder.Path()), AudioDriverStart::Ready);
    // The fake driver reads SampleRate from its empty section and falls back to 44100.
    ASSERT_EQ(lent.timing.DriverSampleRate(), 44100);
    // The fake Enable(true) stores this rate into the driver when it takes the device back.
    Log().rateOnTakeBack = 48000;
    ASSERT_TRUE(host.ToggleFreeAudioDevice());
    // Freeing the device leaves the rate in use untouched.
    EXPECT_EQ(lent.timing.DriverSampleRate(), 44100);
    ASSERT_FALSE(host.ToggleFreeAudioDevice());
    EXPECT_EQ(lent.timing.DriverSampleRate(), 48000);
    // The log is one object for the whole process, so the rate is put back for the tests that
    // follow.
    Log().rateOnTakeBack = 0;
}

TEST(FreeAudioDeviceSwitch, ANewDriverHasTheDevice)
{
    LentServices lent;
    FakeDriverFolder folder({"A", "B"});
    MemorySettings settings;
    CAudioDriverHost host(*settings.settings, &folder.loader, nullptr, lent.Services());
    ASSERT_EQ(host.InitAudioDrivers(folder.folder.Path()), AudioDriverStart::Ready);
    // A's device is freed before the switch.
    ASSERT_TRUE(host.ToggleFreeAudioDevice());
    ASSERT_TRUE(host.Switch(1, nullptr));
    // The freed state does not carry over to B.
    EXPECT_FALSE(host.DeviceFreed());
    Log().Take();
    // The next press frees the new driver's device, not takes it back.
    EXPECT_TRUE(host.ToggleFreeAudioDevice());
    EXPECT_EQ(Log().Take(), Events{"B:Enable false"});
}

TEST(DriverSwitch, AnIndexOutsideTheTableChangesNothing)
{
    LentServices lent;
    FakeDriverFolder folder({"A", "B"});
    MemorySettings settings;
    CAudioDriverHost host(*settings.settings, &folder.loader, nullptr, lent.Services());
    ASSERT_EQ(host.InitAudioDrivers(folder.folder.Path()), AudioDriverStart::Ready);
    Log().Take();
    // With two drivers, 2 is one past the end. Each index is refused, and the current driver stays
    // A.
    for (int index : {-1, 2, 64}) {
        EXPECT_FALSE(host.Switch(index, nullptr)) << index;
        EXPECT_EQ(host.CurrentIndex(), 0);
    }
    // Nothing is closed or made, and no choice is written to the settings.
    EXPECT_TRUE(Log().Take().empty());
    EXPECT_EQ(settings.Text(), "");
}

TEST(DriverSwitch, TheSameDriverIsClosedAndMadeAgain)
{
    LentServices lent;
    FakeDriverFolder folder({"A", "B"});
    MemorySettings settings;
    CAudioDriverHost host(*settings.settings, &folder.loader, nullptr, lent.Services());
    int mainWindow = 0;
    ASSERT_EQ(host.InitAudioDrivers(folder.folder.Path()), AudioDriverStart::Ready);
    // Set after start, so only the driver made by the switch is given the window.
    host.SetMainWindow(&mainWindow);
    Log().Take();
    ASSERT_TRUE(host.Switch(0, nullptr));
    // Switching to the current index still closes and deletes A before a new A is made. The new
    // one sees the window and, with no Device stored, keeps its default name.
    EXPECT_EQ(Log().Take(), (Events{"A:Close", "A:delete", "A:new", "A:Initialize window", "A:Device default"}));
    EXPECT_EQ(settings.settings->GetString("Settings", "AudioDriver"), "A");
}

TEST(DriverPositions, AreTheCurrentDriversAndZeroWithoutOne)
{
    LentServices lent;
    FakeDriverFolder folder({"A"});
    MemorySettings settings;
    CAudioDriverHost host(*settings.settings, &folder.loader, nullptr, lent.Services());
    // What the event timer and the host callbacks are given.
    IDriverPositions& positions = host;
    // Before InitAudioDrivers there is no driver, and each value reads 0.
    EXPECT_EQ(positions.WritePosition(), 0);
    EXPECT_EQ(positions.PlayPosition(), 0);
    EXPECT_EQ(host.SampleRate(), 0);
    ASSERT_EQ(host.InitAudioDrivers(folder.folder.Path()), AudioDriverStart::Ready);
    // After start these are the fake driver's fixed values.
    EXPECT_EQ(positions.WritePosition(), 2048);
    EXPECT_EQ(positions.PlayPosition(), 1024);
    EXPECT_EQ(host.SampleRate(), 44100);
}

TEST(DriverCreation, ALibraryThatMakesNoObjectLeavesNoDriverBehind)
{
    LentServices lent;
    FakeDriverFolder folder({"No Object", "B"});
    // The stored choice names the library whose NewAD returns nullptr.
    MemorySettings settings("[Settings]\nAudioDriver=No Object\n");
    lent.timing.SetDriverSampleRate(44100);
    CAudioDriverHost host(*settings.settings, &folder.loader, nullptr, lent.Services());
    ASSERT_EQ(host.InitAudioDrivers(folder.folder.Path()), AudioDriverStart::Ready);
    // Index 0 stays current even though no object was made.
    EXPECT_EQ(host.CurrentIndex(), 0);
    EXPECT_EQ(host.CurrentDriver(), nullptr);
    // Configure and the press below meet no driver: the press reports false, and the rate set
    // before start stays.
    host.Configure();
    EXPECT_FALSE(host.ToggleFreeAudioDevice());
    EXPECT_EQ(host.PlayPosition(), 0);
    EXPECT_EQ(lent.timing.DriverSampleRate(), 44100);
    // Another driver can still be chosen.
    ASSERT_TRUE(host.Switch(1, nullptr));
    ASSERT_NE(host.CurrentDriver(), nullptr);
    // The log holds B's events only, so the failed creation, Configure and the press called no
    // driver.
    EXPECT_EQ(Log().Take(), (Events{"B:new", "B:Initialize", "B:Device default"}));
}

}  // namespace

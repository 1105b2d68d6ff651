// Each driver keeps its settings in the section named after it, through the
// functions the host stores into the driver object.
#include "support/FakeDrivers.h"


#include <gtest/gtest.h>

#include <cstring>

namespace {

using hosttest::FakeDriverFolder;
using hosttest::LentServices;
using hosttest::Log;
using hosttest::MemorySettings;

using Events = std::vector<std::string>;

TEST(DriverSettings, FollowTheCurrentDriverThroughSwitchAndConfigure)
{
    LentServices lent;
    FakeDriverFolder folder({"A", "B"});
    // Each driver has its own device and rate, and A is the stored choice.
    MemorySettings settings("[A]\nDevice=hw:1\nSampleRate=48000\n"
                            "[B]\nDevice=hw:2\nSampleRate=22050\n"
                            "[Settings]\nAudioDriver=A\n");
    platform::Settings& store = *settings.settings;
    CAudioDriverHost host(store, &folder.loader, nullptr, lent.Services());

    ASSERT_EQ(host.InitAudioDrivers(folder.folder.Path()), AudioDriverStart::Ready);
    // A reads hw:1 from its own section, and its 48000 reaches both the host and the timing
    // record.
    EXPECT_EQ(Log().Take(), (Events{"A:new", "A:Initialize", "A:Device hw:1"}));
    EXPECT_EQ(host.SampleRate(), 48000);
    EXPECT_EQ(lent.timing.DriverSampleRate(), 48000);

    ASSERT_TRUE(host.Switch(1, nullptr));
    // The old driver is closed and deleted before B is made, and B reads only its own section.
    EXPECT_EQ(Log().Take(), (Events{"A:Close", "A:delete", "B:new", "B:Initialize", "B:Device hw:2"}));
    EXPECT_EQ(host.SampleRate(), 22050);
    EXPECT_EQ(lent.timing.DriverSampleRate(), 22050);
    // The switch stores B as the choice.
    EXPECT_EQ(store.GetString("Settings", "AudioDriver"), "B");

    // The driver's own writes land in its section only.
    CWaveOutputDriver& driver = *host.CurrentDriver();
    // These go through the functions the host stored into B, so they land under [B].
    driver.WriteProfileString("Device", "hw:3");
    driver.WriteProfileInt("SampleRate", 96000);
    EXPECT_EQ(store.GetString("B", "Device"), "hw:3");
    EXPECT_EQ(store.GetString("A", "Device"), "hw:1");
    EXPECT_EQ(store.GetInt("A", "SampleRate", 0), 48000);

    host.Configure();
    // Configure makes B read its settings again, so the new device and rate show only after this
    // call.
    EXPECT_EQ(Log().Take(), (Events{"B:Configure", "B:Device hw:3"}));
    EXPECT_EQ(host.SampleRate(), 96000);
    EXPECT_EQ(lent.timing.DriverSampleRate(), 96000);
    // No write failed, so the user was told nothing.
    EXPECT_TRUE(lent.notify.Texts().empty());
}

TEST(DriverSettings, ARateOfNoUseLeavesTheRateInUse)
{
    LentServices lent;
    // Neither rate is of use: the fake driver reads 0 from one section and a negative number from
    // the other.
    FakeDriverFolder folder({"Zero", "Negative"});
    MemorySettings settings("[Zero]\nSampleRate=0\n[Negative]\nSampleRate=-44100\n");
    // This is the rate already in use, which both drivers must leave in place.
    lent.timing.SetDriverSampleRate(32000);
    CAudioDriverHost host(*settings.settings, &folder.loader, nullptr, lent.Services());
    ASSERT_EQ(host.InitAudioDrivers(folder.folder.Path()), AudioDriverStart::Ready);
    EXPECT_EQ(lent.timing.DriverSampleRate(), 32000);
    ASSERT_TRUE(host.Switch(1, nullptr));
    EXPECT_EQ(lent.timing.DriverSampleRate(), 32000);
}

// The stored value, the starting buffer text and the expected buffer text for one call with a
// 16-byte buffer.
struct StringCase {
    const char* what;
    const char* stored;    // nullptr: the key is not there
    const char* initial;   // the buffer's text on entry, the default
    std::string expected;  // what the buffer holds after
};

class DriverSettingsString : public testing::TestWithParam<StringCase> {};

TEST_P(DriverSettingsString, StaysInsideTheBuffer)
{
    LentServices lent;
    const StringCase& c = GetParam();
    // This is the size given to GetProfileString. The buffer is twice as large so that writes past
    // the size can be seen.
    constexpr int size = 16;
    FakeDriverFolder folder({"D"});
    MemorySettings settings(c.stored ? std::string("[D]\nKey=") + c.stored + "\n" : "");
    CAudioDriverHost host(*settings.settings, &folder.loader, nullptr, lent.Services());
    ASSERT_EQ(host.InitAudioDrivers(folder.folder.Path()), AudioDriverStart::Ready);

    char buffer[2 * size];
    // The whole buffer starts as '#', and the bytes from index 16 on must stay that way.
    std::memset(buffer, '#', sizeof buffer);
    // At most 16 bytes of the default are copied, and the text is ended only when it is shorter.
    // The 20-character default fills all 16 bytes with no end, so the call must end it itself.
    std::memcpy(buffer, c.initial, std::min<std::size_t>(std::strlen(c.initial), size));
    if (std::strlen(c.initial) < size)
        buffer[std::strlen(c.initial)] = '\0';
    host.CurrentDriver()->GetProfileString("Key", buffer, size);

    // For "one too long", 16 stored characters give the first 15 and an end at index 15. "fits
    // exactly", with 15 characters, just fits.
    EXPECT_EQ(std::string(buffer), c.expected);
    // Bytes 16 to 31 lie past the size given and must be untouched.
    for (int i = size; i < 2 * size; ++i)
        EXPECT_EQ(buffer[i], '#') << "byte " << i << " past the buffer was written";
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, DriverSettingsString,
    testing::Values(StringCase{"stored", "hw:0,1", "default", "hw:0,1"},
                    StringCase{"missing gives the default", nullptr, "default", "default"},
                    StringCase{"stored empty", "", "default", ""},
                    StringCase{"fits exactly", "123456789012345", "x", "123456789012345"},
                    StringCase{"one too long", "1234567890123456", "x", "123456789012345"},
                    StringCase{"far too long", "a-device-name-of-many-more-bytes-than-room", "x", "a-device-name-o"},
                    StringCase{"a default without its end", nullptr, "dddddddddddddddddddd", "ddddddddddddddd"}),
    [](const testing::TestParamInfo<StringCase>& info) {
        // Test names allow only letters, digits and underscores, so "missing gives the default"
        // becomes "missing_gives_the_default". The cast keeps std::isalnum away from negative char
        // values.
        std::string name;
        for (char ch : std::string(info.param.what))
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

TEST(DriverSettings, AFailedWriteTellsTheUserAndTheDriverGoesOn)
{
    LentServices lent;
    FakeDriverFolder folder({"A", "B"});
    MemorySettings settings("[A]\nSampleRate=48000\n");
    CAudioDriverHost host(*settings.settings, &folder.loader, nullptr, lent.Services());
    ASSERT_EQ(host.InitAudioDrivers(folder.folder.Path()), AudioDriverStart::Ready);
    // From here on, every write to the store fails.
    settings.storage->failWrites_ = true;

    host.CurrentDriver()->WriteProfileString("Device", "hw:1");
    host.CurrentDriver()->WriteProfileInt("SampleRate", 8000);
    // There is one message for each failed write, and the stored rate is left as it was.
    EXPECT_EQ(lent.notify.Texts(), Events(2, "Can't write to registry"));
    EXPECT_EQ(settings.settings->GetInt("A", "SampleRate", 0), 48000);

    // The switch is made all the same; only storing the choice failed.
    Log().Take();
    ASSERT_TRUE(host.Switch(1, nullptr));
    EXPECT_EQ(host.CurrentIndex(), 1);
    // B reads its empty section, so its device stays at the default.
    EXPECT_EQ(Log().Take(), (Events{"A:Close", "A:delete", "B:new", "B:Initialize", "B:Device default"}));
    // The third message is for storing B as the choice, which is why AudioDriver is still empty.
    EXPECT_EQ(lent.notify.Texts(), Events(3, "Can't write to registry"));
    EXPECT_EQ(settings.settings->GetString("Settings", "AudioDriver"), "");
}

}  // namespace

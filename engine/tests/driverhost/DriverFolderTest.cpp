// The shipped driver libraries, loaded from a folder as the program loads
// them from its WaveOutput folder; and folders with files that are no drivers.
#include "support/FakeDrivers.h"


#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using hosttest::DriverNames;
using hosttest::LentServices;
using hosttest::MemorySettings;
using hosttest::TempFolder;

namespace fs = std::filesystem;

// The folder of built driver libraries, from the QUOM_DRIVER_DIR macro.
const std::string shippedFolder = QUOM_DRIVER_DIR;

// True once the driver has written more than it had, within a generous bound.
bool Advances(CAudioDriverHost& host)
{
    // Any change counts, not only growth, so a position that wraps still passes. It polls every 2
    // ms for at most 10 s.
    const int start = host.WritePosition();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (host.WritePosition() != start)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

void Copy(const std::string& from, const TempFolder& folder, const std::string& name)
{
    // overwrite_existing replaces a file already there instead of failing.
    fs::copy_file(from, folder.path / name, fs::copy_options::overwrite_existing);
}

TEST(ShippedDrivers, WithNoStoredChoiceTheSilentDriverRuns)
{
    LentServices lent;
    // No AudioDriver choice is stored; only the Silent section has a rate.
    MemorySettings settings("[Silent]\nSampleRate=22050\n");
    // No fake loader is given: these are the real libraries of the folder.
    CAudioDriverHost host(*settings.settings, nullptr, nullptr, lent.Services());
    ASSERT_EQ(host.InitAudioDrivers(shippedFolder), AudioDriverStart::Ready);
    EXPECT_EQ(DriverNames(host), (std::vector<std::string>{"ALSA", "JACK", "Silent"}));
    // With no choice stored, the Silent driver is started, and it runs at the rate from its own
    // section.
    EXPECT_EQ(host.Drivers()[static_cast<std::size_t>(host.CurrentIndex())].name, "Silent");
    EXPECT_EQ(host.SampleRate(), 22050);
    EXPECT_EQ(lent.timing.DriverSampleRate(), 22050);
    EXPECT_TRUE(Advances(host));
    // Starting this driver tells the user nothing.
    EXPECT_TRUE(lent.notify.Texts().empty());
}

TEST(ShippedDrivers, TheStoredAlsaDriverReadsItsOwnSection)
{
    LentServices lent;
    // ALSA gets its own device and rate. The Silent section is there to show that it is not read.
    MemorySettings settings("[Settings]\nAudioDriver=ALSA\n"
                            "[ALSA]\nDevice=quom_null\nSampleRate=48000\n"
                            "[Silent]\nSampleRate=22050\n");
    CAudioDriverHost host(*settings.settings, nullptr, nullptr, lent.Services());
    ASSERT_EQ(host.InitAudioDrivers(shippedFolder), AudioDriverStart::Ready);
    EXPECT_EQ(host.Drivers()[static_cast<std::size_t>(host.CurrentIndex())].name, "ALSA");
    EXPECT_EQ(host.SampleRate(), 48000);
    EXPECT_TRUE(Advances(host));

    // A new rate in the ALSA section is picked up only by Configure, which passes it to the timing
    // record as well.
    ASSERT_TRUE(settings.settings->WriteInt("ALSA", "SampleRate", 32000));
    host.Configure();
    EXPECT_EQ(host.SampleRate(), 32000);
    EXPECT_EQ(lent.timing.DriverSampleRate(), 32000);
    EXPECT_TRUE(Advances(host));
}

TEST(DriverFolder, FilesThatAreNoDriversAreSkippedWithoutAMessage)
{
    LentServices lent;
    TempFolder folder;
    // Each entry is a different file that is no driver: text with a library suffix, an empty file,
    // a folder, two built libraries the host does not take as drivers, and a text file with the
    // Silent name.
    folder.Touch("notes.so", "these are not the drivers you are looking for\n");
    folder.Touch("empty.so");
    fs::create_directory(folder.path / "folder.so");
    Copy(NO_EXPORTS_LIBRARY, folder, "NoExports.so");
    Copy(INFO_ONLY_LIBRARY, folder, "InfoOnly.so");
    Copy(shippedFolder + "/Silent.so", folder, "Silent.so");
    folder.Touch("Silent.txt", "not a library name");

    MemorySettings settings;
    CAudioDriverHost host(*settings.settings, nullptr, nullptr, lent.Services());
    ASSERT_EQ(host.InitAudioDrivers(folder.Path()), AudioDriverStart::Ready);
    // Only the copied Silent library is listed, and it runs.
    EXPECT_EQ(DriverNames(host), std::vector<std::string>{"Silent"});
    EXPECT_TRUE(Advances(host));
    // Skipping these files gives no message.
    EXPECT_TRUE(lent.notify.Texts().empty());
}

TEST(DriverFolder, OnlyLibrariesWithoutTheExportsMeanNoDriver)
{
    LentServices lent;
    TempFolder folder;
    folder.Touch("notes.so", "text");
    Copy(NO_EXPORTS_LIBRARY, folder, "NoExports.so");
    Copy(INFO_ONLY_LIBRARY, folder, "InfoOnly.so");

    // A stored choice naming a skipped library does not make it a driver.
    MemorySettings settings("[Settings]\nAudioDriver=Info Only\n");
    CAudioDriverHost host(*settings.settings, nullptr, nullptr, lent.Services());
    // With no driver at all, start reports NoDrivers, leaves no current driver and tells the user
    // once.
    EXPECT_EQ(host.InitAudioDrivers(folder.Path()), AudioDriverStart::NoDrivers);
    EXPECT_EQ(host.CurrentDriver(), nullptr);
    EXPECT_EQ(lent.notify.Texts(),
              std::vector<std::string>{"Can't find waveoutput drivers. This error can be caused by missing dll:s."});
}

TEST(DriverFolder, OfTwoCopiesOfTheSilentDriverTheLaterOneIsTheFallback)
{
    LentServices lent;
    TempFolder folder;
    Copy(shippedFolder + "/Silent.so", folder, "1-Silent.so");
    Copy(shippedFolder + "/Silent.so", folder, "2-Silent.so");
    {
        MemorySettings settings;
        CAudioDriverHost host(*settings.settings, nullptr, nullptr, lent.Services());
        ASSERT_EQ(host.InitAudioDrivers(folder.Path()), AudioDriverStart::Ready);
        EXPECT_EQ(DriverNames(host), (std::vector<std::string>{"Silent", "Silent"}));
        // With no choice stored, the Silent driver chosen is the later one, at index 1.
        EXPECT_EQ(host.CurrentIndex(), 1);
        EXPECT_TRUE(Advances(host));
    }
    // A stored name takes the first driver of that name.
    MemorySettings settings("[Settings]\nAudioDriver=Silent\n");
    CAudioDriverHost host(*settings.settings, nullptr, nullptr, lent.Services());
    ASSERT_EQ(host.InitAudioDrivers(folder.Path()), AudioDriverStart::Ready);
    EXPECT_EQ(host.CurrentIndex(), 0);
}

}  // namespace

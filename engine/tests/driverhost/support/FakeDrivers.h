// In-process drivers behind a fake library loader: a folder of empty "*.so"
// files, each one standing for a driver library of a given name. The fake
// driver logs what the host does with it and reads and writes its settings
// through the functions the host stored into it.
#pragma once

#include "../../support/RecordingNotify.h"
#include "driverhost/AudioDriverHost.h"
#include "player/PlayerTiming.h"

#include <platform/FakeLibraryLoader.h>
#include <platform/Settings.h>
#include <platform/SettingsStorage.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace hosttest {

// What the fake drivers saw, in order: "<name>:<event>".
struct DriverLog {
    std::mutex guard;
    std::vector<std::string> events;
    bool refuseEnable = false;
    // Above 0: the rate a driver runs at once it has taken its device back.
    int rateOnTakeBack = 0;

    void Add(const std::string& event)
    {
        std::lock_guard hold(guard);
        events.push_back(event);
    }
    std::vector<std::string> Take()
    {
        std::lock_guard hold(guard);
        return std::exchange(events, {});
    }
};

inline DriverLog& Log()
{
    static DriverLog log;
    return log;
}

class FakeDriver final : public CWaveOutputDriver {
public:
    explicit FakeDriver(std::string driverName) : name(std::move(driverName)) { Log().Add(name + ":new"); }
    ~FakeDriver() override { Log().Add(name + ":delete"); }

    void Initialize(void* window, AudioWorkCallback) override
    {
        Log().Add(name + ":Initialize" + (window ? " window" : ""));
        ReadSettings();
    }
    void Close() override { Log().Add(name + ":Close"); }
    bool Enable(bool enable) override
    {
        Log().Add(name + ":Enable " + (enable ? "true" : "false"));
        if (Log().refuseEnable)
            return false;
        if (enable && Log().rateOnTakeBack > 0)
            std::atomic_ref<int>(samplesPerSecond).store(Log().rateOnTakeBack);
        return true;
    }
    int WritePosition() override { return 2048; }
    int PlayPosition() override { return 1024; }
    void Configure() override
    {
        Log().Add(name + ":Configure");
        ReadSettings();
    }

    // Its settings: the rate, and a device name read into a small buffer.
    void ReadSettings()
    {
        std::atomic_ref<int>(samplesPerSecond).store(GetProfileInt("SampleRate", 44100));
        char buffer[16] = "default";
        GetProfileString("Device", buffer, static_cast<int>(sizeof buffer));
        Log().Add(name + ":Device " + buffer);
    }

    std::string name;
};

constexpr int MaxFakeDrivers = 80;

inline std::array<std::string, MaxFakeDrivers>& FakeNames()
{
    static std::array<std::string, MaxFakeDrivers> names;
    return names;
}
inline std::array<CADInfo, MaxFakeDrivers>& FakeInfos()
{
    static std::array<CADInfo, MaxFakeDrivers> infos{};
    return infos;
}

template <int I>
const CADInfo* FakeGetADInfo()
{
    return &FakeInfos()[I];
}
// A library named "No Object" makes no driver object.
template <int I>
CWaveOutputDriver* FakeNewAD()
{
    if (FakeNames()[I] == "No Object")
        return nullptr;
    return new FakeDriver(FakeNames()[I]);
}

template <int... I>
constexpr std::array<std::pair<GetADInfoFunction, NewADFunction>, sizeof...(I)> MakeExports(
    std::integer_sequence<int, I...>)
{
    return {{{&FakeGetADInfo<I>, &FakeNewAD<I>}...}};
}
inline constexpr auto FakeExports = MakeExports(std::make_integer_sequence<int, MaxFakeDrivers>{});

// A folder that is removed with the object.
struct TempFolder {
    std::filesystem::path path;
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quom-drivers-XXXXXX").string();
        EXPECT_NE(mkdtemp(pattern.data()), nullptr);
        path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string Path() const { return path.string(); }
    void Touch(const std::string& file, const std::string& text = {}) const
    {
        std::FILE* out = std::fopen((path / file).c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }
};

// Drivers of the given names, in that order (files "00.so", "01.so", ...).
struct FakeDriverFolder {
    TempFolder folder;
    platform::FakeLibraryLoader loader;

    explicit FakeDriverFolder(const std::vector<std::string>& names)
    {
        EXPECT_LE(names.size(), static_cast<std::size_t>(MaxFakeDrivers));
        for (std::size_t i = 0; i < names.size() && i < MaxFakeDrivers; ++i) {
            FakeNames()[i] = names[i];
            FakeInfos()[i].name = FakeNames()[i].c_str();
            char file[16];
            std::snprintf(file, sizeof file, "%02zu.so", i);
            folder.Touch(file);
            loader.Add(folder.Path() + "/" + file,
                       {{"GetADInfo", reinterpret_cast<void*>(FakeExports[i].first)},
                        {"NewAD", reinterpret_cast<void*>(FakeExports[i].second)}});
        }
        Log().Take();
        Log().refuseEnable = false;
        Log().rateOnTakeBack = 0;
    }
};

// The settings store in memory, with its text at hand.
struct MemorySettings {
    platform::MemorySettingsStorage* storage;
    std::unique_ptr<platform::Settings> settings;

    explicit MemorySettings(const std::string& text = {})
    {
        auto owned = std::make_unique<platform::MemorySettingsStorage>(text);
        storage = owned.get();
        settings = std::make_unique<platform::Settings>(std::move(owned));
    }
    std::string Text() const { return storage->text_; }
};

// What a test lends its driver host: a sink for what the host and its
// drivers tell the user, and the timing record that takes the driver's rate.
struct LentServices {
    RecordingNotify notify;
    CPlayerTiming timing;
    AudioDriverHostServices Services() { return {&notify, &timing}; }
};

inline std::vector<std::string> DriverNames(const CAudioDriverHost& host)
{
    std::vector<std::string> names;
    for (const CAudioDriverEntry& entry : host.Drivers())
        names.push_back(entry.name);
    return names;
}

}  // namespace hosttest

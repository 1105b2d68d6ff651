// The audio output driver host: finds the driver libraries, chooses one,
// creates its driver object with the settings functions and the audio
// callback, and tells the DSP library and the player the driver's rate.
// The Preferences page lists the drivers, configures the current one and
// switches to another; F12 frees and takes back the device.
//
// Everything runs on the user-interface thread except the position and rate
// readers, which any thread may call (the event timer, host callbacks).
#pragma once

#include "driverhost/DriverFolder.h"
#include "events/DriverPositions.h"

#include <quom/WaveOutputDriver.h>

#include <platform/Library.h>
#include <platform/Settings.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CEditorNotify;
class CPlayer;
class CSong;
class CPlayerTiming;

// What the song session lends the driver host: where the user is told
// (messages of the host and of its drivers) and the timing record that
// takes the driver's rate. Either may be absent; both must outlive the host.
struct AudioDriverHostServices {
    CEditorNotify* notify = nullptr;
    CPlayerTiming* timing = nullptr;
};

enum class AudioDriverStart {
    Ready,      // a driver was chosen and created
    NoDrivers,  // no usable library: the program tells the user and ends
};

inline constexpr const char* NoAudioDriversText =
    "Can't find waveoutput drivers. This error can be caused by missing dll:s.";
// What the program returns when it ends for want of a driver: the user has
// been told, and nothing went wrong in the program itself.
inline constexpr int NoAudioDriversExitCode = 0;
inline constexpr const char* AudioDriverSection = "Settings";
inline constexpr const char* AudioDriverKey = "AudioDriver";

// The event timer and the host callbacks read the driver clock through it.
class CAudioDriverHost final : public IDriverPositions {
public:
    // settings and loader must outlive the host; a null loader loads with
    // dlopen. callback is what the drivers call back; none: the player set
    // with SetPlayer.
    explicit CAudioDriverHost(platform::Settings& settings, platform::LibraryLoader* loader = nullptr,
                              AudioWorkCallback callback = nullptr, AudioDriverHostServices services = {});
    CAudioDriverHost(const CAudioDriverHost&) = delete;
    CAudioDriverHost& operator=(const CAudioDriverHost&) = delete;
    // Program exit: Close, then delete the driver; the libraries stay loaded.
    ~CAudioDriverHost();

    // Start-up: scans folder, chooses, creates the driver, takes its rate.
    // NoDrivers has posted NoAudioDriversText and created nothing.
    AudioDriverStart InitAudioDrivers(const std::string& folder = ProgramDriverFolder());
    // The opaque main window handle given to drivers created from now on.
    void SetMainWindow(void* window) { mainWindow = window; }
    // The player the drivers' callback runs (none: silence). A player that
    // is replaced or removed must live until a callback has begun after the
    // change, or until the driver is closed.
    void SetPlayer(CPlayer* player);

    const std::vector<CAudioDriverEntry>& Drivers() const { return drivers; }
    int CurrentIndex() const { return current; }
    // Null when no driver object exists (user-interface thread).
    CWaveOutputDriver* CurrentDriver() const { return driver; }

    // Called first by Configure and Switch, which may change the rate (the
    // hard disk recorder stops there).
    std::function<void()> beforeDriverChange;

    // The current driver's configuration, then its rate taken anew.
    void Configure();
    // Makes entry index the current driver and stores its name; false for an
    // index outside the table. With a song, the player is held silent while
    // the old driver closes (never under the song lock: its thread may be
    // waiting for that lock inside the player) and released as it was: a
    // song that was playing plays on, a paused one stays paused with its
    // machines running, and a song held until Play stays held.
    bool Switch(int index, CSong* song);

    // F12: asks the driver to free the device, or to take it back when it is
    // freed; the flag changes only when the driver agrees. A device taken
    // back gives its rate anew. Gives the flag.
    bool ToggleFreeAudioDevice();
    bool DeviceFreed() const { return deviceFreed; }

    // The current driver's sample positions and rate; 0 without a driver.
    // Any thread, also while the driver is switched.
    int WritePosition() override;
    int PlayPosition() override;
    int SampleRate() const;

private:
    bool CreateAudioDriver();
    void CloseAudioDriver();
    void TakeSampleRate();
    void StoreChoice();

    platform::Settings& settings;
    platform::LibraryLoader* loader;
    std::unique_ptr<platform::LibraryLoader> ownLoader;
    AudioWorkCallback callback;
    AudioDriverHostServices services;
    CPlayer* player = nullptr;
    void* mainWindow = nullptr;
    std::vector<std::unique_ptr<platform::Library>> libraries;
    std::vector<CAudioDriverEntry> drivers;
    int current = -1;
    bool deviceFreed = false;
    // Written on the user-interface thread under driverMutex; readers on
    // other threads take it. Never held while a driver is called to close.
    CWaveOutputDriver* driver = nullptr;
    mutable std::mutex driverMutex;
};

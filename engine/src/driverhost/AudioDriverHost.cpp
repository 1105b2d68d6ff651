#include "driverhost/AudioDriverHost.h"

#include "driverhost/DriverCallbacks.h"
#include "driverhost/DriverChoice.h"
#include "driverhost/DriverProfile.h"
#include "graph/SongLock.h"
#include "notify/EditorNotify.h"
#include "player/PlayerTiming.h"
#include "song/Song.h"

#include <platform/DynamicLibrary.h>
#include <platform/JackClientGate.h>

#include <sigkit/sigkit.h>

#include <atomic>
#include <optional>

CAudioDriverHost::CAudioDriverHost(platform::Settings& store, platform::LibraryLoader* libraryLoader,
                                   AudioWorkCallback audioCallback, AudioDriverHostServices lent)
    : settings(store), loader(libraryLoader), callback(audioCallback ? audioCallback : DriverAudioCallback),
      services(lent)
{
    if (!loader) {
        ownLoader = std::make_unique<platform::DynamicLibraryLoader>();
        loader = ownLoader.get();
    }
}

CAudioDriverHost::~CAudioDriverHost()
{
    CloseAudioDriver();
    ClearDriverProfileTarget(&settings);
    ClearDriverCallbacks(player, services.notify);
}

void CAudioDriverHost::SetPlayer(CPlayer* newPlayer)
{
    player = newPlayer;
    SetDriverPlayer(newPlayer);
}

AudioDriverStart CAudioDriverHost::InitAudioDrivers(const std::string& folder)
{
    CloseAudioDriver();
    drivers = ScanDriverFolder(folder, *loader, libraries);
    current = ChooseAudioDriver(drivers, settings.GetString(AudioDriverSection, AudioDriverKey));
    if (current < 0) {
        // Libraries that are there but none a driver end the program as well:
        // there is nothing to create.
        PostTo(services.notify, NoAudioDriversText, "Quom");
        return AudioDriverStart::NoDrivers;
    }
    CreateAudioDriver();
    TakeSampleRate();
    return AudioDriverStart::Ready;
}

bool CAudioDriverHost::CreateAudioDriver()
{
    const CAudioDriverEntry& entry = drivers[static_cast<std::size_t>(current)];
    // Named before the object exists: a driver may read its settings at once.
    SetDriverProfileTarget(&settings, entry.name);
    // A driver's reason for a device that did not open or stopped, and its
    // callbacks, reach this host's sink and player.
    SetDriverMessageSink(services.notify);
    // What the process's JACK gate and the MIDI ports on JACK had to give
    // up on reaches the same sink.
    platform::JackClientGate::Process().SetMessageFunction(TellDriverMessage);
    SetDriverPlayer(player);
    if (entry.setMessageFunction)
        entry.setMessageFunction(TellDriverMessage);
    CWaveOutputDriver* made = entry.newAD();
    if (!made)
        return false;
    made->GetProfileString = DriverGetProfileString;
    made->WriteProfileString = DriverWriteProfileString;
    made->GetProfileInt = DriverGetProfileInt;
    made->WriteProfileInt = DriverWriteProfileInt;
    {
        std::lock_guard hold(driverMutex);
        driver = made;
    }
    made->Initialize(mainWindow, callback);
    // A new driver has taken the device.
    deviceFreed = false;
    return true;
}

void CAudioDriverHost::CloseAudioDriver()
{
    CWaveOutputDriver* old;
    {
        std::lock_guard hold(driverMutex);
        old = driver;
        driver = nullptr;
    }
    if (!old)
        return;
    // Close joins the driver's thread, which may be inside the player.
    old->Close();
    delete old;
}

void CAudioDriverHost::TakeSampleRate()
{
    const int rate = SampleRate();
    // A driver that gives no usable rate leaves the one in use.
    if (rate <= 0)
        return;
    DSP_Init(rate);
    // The player takes it at its next tick.
    if (services.timing)
        services.timing->SetDriverSampleRate(rate);
}

void CAudioDriverHost::StoreChoice()
{
    const std::string& name = drivers[static_cast<std::size_t>(current)].name;
    if (!settings.WriteString(AudioDriverSection, AudioDriverKey, name))
        PostTo(services.notify, CantWriteSettingsText, "Quom");
}

void CAudioDriverHost::Configure()
{
    if (!driver)
        return;
    if (beforeDriverChange)
        beforeDriverChange();
    SetDriverProfileTarget(&settings, drivers[static_cast<std::size_t>(current)].name);
    driver->Configure();
    TakeSampleRate();
}

bool CAudioDriverHost::Switch(int index, CSong* song)
{
    if (index < 0 || index >= static_cast<int>(drivers.size()))
        return false;
    if (beforeDriverChange)
        beforeDriverChange();
    // The player is held silent, not stopped: the hold it had before comes
    // back afterwards, so a playing song plays on and the machines of a
    // paused one go on running.
    const bool held = song && song->OutputHeld();
    if (song)
        song->HoldOutput();
    CloseAudioDriver();
    {
        // The lock may time out (the song has told the user then); the new
        // driver is made all the same, as the old one is gone.
        std::optional<CSongLockHold> hold;
        if (song)
            hold.emplace(*song);
        current = index;
        CreateAudioDriver();
        TakeSampleRate();
        StoreChoice();
    }
    if (song && !held)
        song->ReleaseOutput();
    return true;
}

bool CAudioDriverHost::ToggleFreeAudioDevice()
{
    // The flag is what is passed: not freed asks to free, freed to take back.
    if (driver && driver->Enable(deviceFreed)) {
        deviceFreed = !deviceFreed;
        // A device taken back may run at another rate (a sound server that
        // came back with one); the player follows it as after Configure.
        if (!deviceFreed)
            TakeSampleRate();
    }
    return deviceFreed;
}

int CAudioDriverHost::WritePosition()
{
    std::lock_guard hold(driverMutex);
    return driver ? driver->WritePosition() : 0;
}

int CAudioDriverHost::PlayPosition()
{
    std::lock_guard hold(driverMutex);
    return driver ? driver->PlayPosition() : 0;
}

int CAudioDriverHost::SampleRate() const
{
    std::lock_guard hold(driverMutex);
    // Drivers write the rate from their own threads as well.
    return driver ? std::atomic_ref<int>(driver->samplesPerSecond).load() : 0;
}

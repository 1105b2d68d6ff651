/*
 * Carries out the preferences pages' requests on the song session. Each operation reads or changes
 * a part the session owns (driver host, wave directories, MIDI input, controller list, MIDI output
 * choice) and stores the result in the settings. A failed settings write posts one notice and does
 * not undo the change. Without a driver host or MIDI input, queries give empty lists or -1 and
 * changes report false. The MIDI output operations do nothing without a song.
 */
#include "core/prefs/PreferenceEdits.h"

#include "core/prefs/MidiOutChoice.h"
#include "core/session/SongSession.h"

#include <driverhost/AudioDriverHost.h>
#include <driverhost/DriverProfile.h>
#include <midi/MidiInput.h>
#include <midi/MidiInputSettings.h>
#include <notify/EditorNotify.h>

#include <platform/Settings.h>

#include <algorithm>

namespace {

constexpr const char* MessageCaption = "Quom";
constexpr const char* SettingsSection = "Settings";

}  // namespace

void CPreferenceEdits::TellWriteFailed() { session.Notify().PostMessage(CantWriteSettingsText, MessageCaption); }

std::vector<std::string> CPreferenceEdits::DriverNames() const
{
    std::vector<std::string> names;
    if (CAudioDriverHost* host = session.Drivers())
        for (const CAudioDriverEntry& entry : host->Drivers())
            names.push_back(entry.name);
    return names;
}

int CPreferenceEdits::CurrentDriver() const
{
    CAudioDriverHost* host = session.Drivers();
    return host ? host->CurrentIndex() : -1;
}

bool CPreferenceEdits::SwitchAudioDriver(int index)
{
    CAudioDriverHost* host = session.Drivers();
    // The song, when one exists, is passed to Switch; without a host the result is false.
    return host && host->Switch(index, session.HasSong() ? &session.Song() : nullptr);
}

std::vector<DriverSettingValue> CPreferenceEdits::CurrentDriverSettings() const
{
    std::vector<std::string> names = DriverNames();
    int current = CurrentDriver();
    if (current < 0)
        return {};
    // The settings are read from the section named after the current driver's table entry; a
    // current index of -1 gives an empty list.
    return ReadDriverSettings(session.Settings(), names[static_cast<size_t>(current)]);
}

bool CPreferenceEdits::ConfigureAudioDriver(const std::vector<DriverSettingValue>& values)
{
    CAudioDriverHost* host = session.Drivers();
    if (!host || host->CurrentIndex() < 0)
        return false;
    const std::string& name = host->Drivers()[static_cast<size_t>(host->CurrentIndex())].name;
    // Settings are written only for drivers that have fields, and Configure runs even when that
    // write failed.
    if (!DriverSettingFields(name).empty() && !WriteDriverSettings(session.Settings(), name, values))
        TellWriteFailed();
    host->Configure();
    return true;
}

void CPreferenceEdits::SetWaveDirectories(std::vector<std::string> paths)
{
    session.WaveDirectories().SetPaths(std::move(paths));
    if (!session.WaveDirectories().Save(session.Settings()))
        TellWriteFailed();
}

std::vector<std::string> CPreferenceEdits::MidiInputNames() const
{
    CMidiInput* input = session.MidiInput();
    return input ? input->DeviceNames() : std::vector<std::string>{};
}

int CPreferenceEdits::MidiInputChoice(const std::vector<std::string>& names) const
{
    // A name missing from the list gives MissingMidiInput, so a port that has gone is told apart
    // from None.
    auto indexOf = [&](const std::string& name) {
        auto found = std::find(names.begin(), names.end(), name);
        return found == names.end() ? MissingMidiInput : static_cast<int>(found - names.begin());
    };
    // Order of precedence: the open port's name, then a stored -1 as None, then the stored name,
    // then the stored number when it is in range. Example: stored number 3, no name, two names
    // listed, gives MissingMidiInput.
    CMidiInput* input = session.MidiInput();
    if (input && input->IsOpen())
        return indexOf(input->OpenDeviceName());
    const platform::Settings& settings = session.Settings();
    // A missing value reads as -1, so nothing stored counts as None.
    int device = settings.GetInt(SettingsSection, MidiInputDeviceKey, -1);
    if (device == -1)
        return NoMidiInput;
    std::string stored = settings.GetString(SettingsSection, MidiInputDeviceNameKey);
    if (!stored.empty())
        return indexOf(stored);
    return device >= 0 && device < static_cast<int>(names.size()) ? device : MissingMidiInput;
}

bool CPreferenceEdits::ChooseMidiInput(int device, const std::string& name)
{
    CMidiInput* input = session.MidiInput();
    if (!input) {
        // Without an input object, deselecting succeeds as is; choosing a port cannot succeed and
        // is told.
        if (device < 0)
            return true;
        session.Notify().PostMessage(MidiInputApplyFailedText, MessageCaption);
        return false;
    }
    // Reopening would drop every controller binding for nothing.
    if (device >= 0 && input->IsOpen() && input->OpenDeviceName() == name)
        return true;
    // The notifier is handed on so ApplyMidiInputChoice can report its own failure.
    return ApplyMidiInputChoice(*input, session.Settings(), &session.Notify(), device, name);
}

void CPreferenceEdits::ChooseNoMidiInput()
{
    if (CMidiInput* input = session.MidiInput())
        input->Close();
    platform::Settings& settings = session.Settings();
    // A failed first write skips the second; either way a single notice is posted.
    if (!settings.WriteInt(SettingsSection, MidiInputDeviceKey, -1) ||
        !settings.WriteString(SettingsSection, MidiInputDeviceNameKey, ""))
        TellWriteFailed();
}

void CPreferenceEdits::SetMidiControllers(std::vector<MidiControllerBinding> controllers)
{
    session.MidiControllers().SetEntries(std::move(controllers));
    if (!session.MidiControllers().Save(session.Settings()))
        TellWriteFailed();
}

std::vector<std::string> CPreferenceEdits::MidiOutNames() const
{
    // Without a song the list is empty, matching the other MIDI output operations.
    return session.HasSong() ? session.MidiOutChoice().DeviceNames() : std::vector<std::string>{};
}

void CPreferenceEdits::LoadMidiOutDevices()
{
    if (!session.HasSong())
        return;
    CMidiOutChoice& choice = session.MidiOutChoice();
    // Load closes every device and reads the flags, then Sync opens them; each failure is posted
    // as its own message.
    choice.Load(session.Settings());
    for (const std::string& failure : choice.Sync())
        session.Notify().PostMessage(failure, MessageCaption);
}

std::vector<std::string> CPreferenceEdits::SetMidiOutDevices(const std::vector<std::string>& listed,
                                                              const std::vector<bool>& checked)
{
    if (!session.HasSong())
        return {};
    CMidiOutChoice& choice = session.MidiOutChoice();
    // Apply order: marks, then store, then open and close. The failures are returned to the page
    // rather than posted, unlike at start-up.
    choice.SetListed(listed, checked);
    if (!choice.Save(session.Settings()))
        TellWriteFailed();
    return choice.Sync();
}

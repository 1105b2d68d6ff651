/*
 * Connects the stored preferences to the MIDI input. At startup OpenStoredMidiInput reopens the
 * saved port, preferring its name over its number. ApplyMidiInputChoice opens or closes the port
 * the user picked and saves it only if it opened. Failures are posted to the editor with the port
 * and the input's last error.
 */
#include "midi/MidiInputSettings.h"

#include "midi/MidiInput.h"
#include "notify/EditorNotify.h"

namespace {

constexpr const char* SettingsSection = "Settings";
constexpr const char* MessageCaption = "Quom";

// The failure's text, then the port that did not open and why.
std::string FailedText(const char* text, const std::string& port, const std::string& why)
{
    std::string full = text;
    if (!port.empty())
        full += " (\"" + port + "\")";
    if (!why.empty())
        full += ": " + why;
    return full;
}

}  // namespace

bool OpenStoredMidiInput(CMidiInput& input, const platform::Settings& settings, CEditorNotify* notify)
{
    std::string name = settings.GetString(SettingsSection, MidiInputDeviceNameKey);
    int device = settings.GetInt(SettingsSection, MidiInputDeviceKey, -1);
    // -1 means no port was stored, which is not a failure.
    if (device == -1)
        return true;
    bool opened = name.empty() ? input.Open(device) : input.OpenByName(name);
    if (!opened)
        PostTo(notify, FailedText(MidiInputStartupFailedText, name, input.LastError()), MessageCaption);
    return opened;
}

bool ApplyMidiInputChoice(CMidiInput& input, platform::Settings& settings, CEditorNotify* notify, int device,
                          const std::string& listedName)
{
    if (device < 0) {
        input.Close();
        return true;
    }
    if (!(listedName.empty() ? input.Open(device) : input.OpenByName(listedName))) {
        PostTo(notify, FailedText(MidiInputApplyFailedText, listedName, input.LastError()), MessageCaption);
        return false;
    }
    settings.WriteInt(SettingsSection, MidiInputDeviceKey, device);
    // Stores the name as actually opened, which for an open by number comes from the port list.
    settings.WriteString(SettingsSection, MidiInputDeviceNameKey, input.OpenDeviceName());
    return true;
}

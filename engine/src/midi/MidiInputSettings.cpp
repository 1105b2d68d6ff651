#include "midi/MidiInputSettings.h"

#include "midi/MidiInput.h"
#include "notify/EditorNotify.h"

namespace {

constexpr const char* SettingsSection = "Settings";
constexpr const char* MessageCaption = "Quom";

}  // namespace

bool OpenStoredMidiInput(CMidiInput& input, const platform::Settings& settings, CEditorNotify* notify)
{
    std::string name = settings.GetString(SettingsSection, MidiInputDeviceNameKey);
    int device = settings.GetInt(SettingsSection, MidiInputDeviceKey, -1);
    if (device == -1)
        return true;
    bool opened = name.empty() ? input.Open(device) : input.OpenByName(name);
    if (!opened)
        PostTo(notify, MidiInputStartupFailedText, MessageCaption);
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
        PostTo(notify, MidiInputApplyFailedText, MessageCaption);
        return false;
    }
    settings.WriteInt(SettingsSection, MidiInputDeviceKey, device);
    settings.WriteString(SettingsSection, MidiInputDeviceNameKey, input.OpenDeviceName());
    return true;
}

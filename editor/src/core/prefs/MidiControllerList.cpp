/*
 * Stores a list of MIDI controller bindings in the Settings section. A count key gives the number
 * of bindings, and each binding is kept under its own indexed key as "name,channel,controller".
 * Load and Save keep the count between 0 and MaxMidiControllers, and Save also removes keys left
 * over from a longer list.
 */
#include "core/prefs/MidiControllerList.h"

#include "core/DecimalText.h"

#include <platform/Settings.h>

#include <algorithm>

namespace {

constexpr const char* SettingsSection = "Settings";

// A missing or out-of-range count is brought into 0..MaxMidiControllers.
int StoredCount(const platform::Settings& settings)
{
    return std::clamp(settings.GetInt(SettingsSection, MidiControllerCountKey, 0), 0, MaxMidiControllers);
}

}  // namespace

// For example, index 3 gives "MidiController3".
std::string MidiControllerKey(int index) { return "MidiController" + std::to_string(index); }

// Fields are only overwritten as far as they parse. For example, "Mod,1,7" sets all three fields,
// "Mod,x" sets only the name, and an empty name leaves the binding untouched.
void ParseMidiController(std::string_view stored, MidiControllerBinding& into)
{
    size_t comma = stored.find(',');
    std::string_view name = stored.substr(0, comma);
    if (name.empty())
        return;
    into.name = std::string(name.substr(0, MaxMidiControllerNameBytes));
    if (comma == std::string_view::npos)
        return;
    DecimalRead channel = ReadDecimal(stored, comma + 1);
    if (!channel.read)
        return;
    into.channel = channel.value;
    if (channel.end >= stored.size() || stored[channel.end] != ',')
        return;
    DecimalRead controller = ReadDecimal(stored, channel.end + 1);
    if (controller.read)
        into.controller = controller.value;
}

std::string FormatMidiController(const MidiControllerBinding& controller)
{
    std::string name;
    // Commas are removed so the name cannot break the stored fields apart; for example, "A,B" on
    // channel 2 with controller 10 is stored as "AB,2,10".
    for (char c : controller.name)
        if (c != ',')
            name += c;
    if (name.size() > MaxMidiControllerNameBytes)
        name.resize(MaxMidiControllerNameBytes);
    return name + "," + std::to_string(controller.channel) + "," + std::to_string(controller.controller);
}

void CMidiControllerList::SetEntries(std::vector<MidiControllerBinding> list)
{
    if (list.size() > static_cast<size_t>(MaxMidiControllers))
        list.resize(static_cast<size_t>(MaxMidiControllers));
    entries = std::move(list);
}

void CMidiControllerList::Load(const platform::Settings& settings)
{
    // Every binding starts from its default values. Reading stops at the first empty key, and the
    // bindings after it keep those defaults.
    entries.assign(static_cast<size_t>(StoredCount(settings)), MidiControllerBinding{});
    for (size_t i = 0; i < entries.size(); ++i) {
        std::string stored = settings.GetString(SettingsSection, MidiControllerKey(static_cast<int>(i)));
        if (stored.empty())
            break;
        ParseMidiController(stored, entries[i]);
    }
}

bool CMidiControllerList::Save(platform::Settings& settings) const
{
    int old = StoredCount(settings);
    int count = static_cast<int>(entries.size());
    bool saved = settings.WriteInt(SettingsSection, MidiControllerCountKey, count);
    // Keys beyond the new count, up to the old one, are removed. For example, going from 5
    // bindings to 3 writes keys 0 to 2 and removes keys 3 and 4, so no old entries are left
    // behind.
    for (int i = 0; i < std::max(old, count); ++i) {
        std::string key = MidiControllerKey(i);
        if (i < count)
            saved &= settings.WriteString(SettingsSection, key, FormatMidiController(entries[static_cast<size_t>(i)]));
        else
            saved &= settings.Remove(SettingsSection, key);
    }
    return saved;
}

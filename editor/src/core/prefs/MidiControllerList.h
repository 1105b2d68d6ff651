// The program's named MIDI controllers: what the Parameters dialog offers to
// bind a parameter to, and what the MIDI Input preferences edit. Stored in
// the section "Settings" as "numMidiControllers" and one value
// "MidiController<i>" per entry, "name,channel,controller".
//
// The settings file is untrusted: the count is bounded, names are cut to
// MaxMidiControllerNameBytes, and numbers that do not read stay 0.
// User-interface thread only.
#pragma once

#include <midi/MidiControllerBinding.h>

#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Settings;
}

inline constexpr const char* MidiControllerCountKey = "numMidiControllers";
// The bind menu numbers its entries 13000..13999: no more can be offered.
inline constexpr int MaxMidiControllers = 1000;
inline constexpr size_t MaxMidiControllerNameBytes = 255;

// "MidiController<index>".
std::string MidiControllerKey(int index);
// One stored value: the name runs to the first comma, then the channel and
// the controller as decimal numbers. What does not read is left as it was
// in into (an empty name, or 0).
void ParseMidiController(std::string_view stored, MidiControllerBinding& into);
// The stored form; a comma cannot be part of a stored name and is left out.
std::string FormatMidiController(const MidiControllerBinding& controller);

class CMidiControllerList {
public:
    const std::vector<MidiControllerBinding>& Entries() const { return entries; }
    void SetEntries(std::vector<MidiControllerBinding> list);

    // As many entries as "numMidiControllers" says (at most
    // MaxMidiControllers); reading stops at the first missing or empty
    // value, and the entries after it keep an empty name.
    void Load(const platform::Settings& settings);
    // Writes the count and every entry, and removes the values of entries
    // that were stored before and are no longer. False when a write failed.
    bool Save(platform::Settings& settings) const;

private:
    std::vector<MidiControllerBinding> entries;
};

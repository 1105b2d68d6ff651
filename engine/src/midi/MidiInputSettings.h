// The stored choice of MIDI input device: "MidiInputDevice" in "Settings"
// holds the port number (-1 none); "MidiInputDeviceName" the port's name,
// which wins because port numbers change when devices come and go.
#pragma once

#include <platform/Settings.h>

#include <string>

class CEditorNotify;
class CMidiInput;

// What start-up and the MIDI Input preferences page say when the device
// does not open.
inline constexpr const char* MidiInputStartupFailedText = "Midi Input init failed";
inline constexpr const char* MidiInputApplyFailedText = "MidiInput init failed";

inline constexpr const char* MidiInputDeviceKey = "MidiInputDevice";
inline constexpr const char* MidiInputDeviceNameKey = "MidiInputDeviceName";

// Start-up: opens the stored device, if any; says so through notify when it
// fails. False only for a stored device that did not open.
bool OpenStoredMidiInput(CMidiInput& input, const platform::Settings& settings, CEditorNotify* notify);

// The preferences page's choice: -1 closes the input; any other port
// number opens it and, on success, is stored with the port's name. A page
// that listed the ports names the port it showed at that number: it is
// opened by that name, as the numbers change when other programs' ports
// come and go. On failure the user is told through notify and the stored
// choice stays as it was.
bool ApplyMidiInputChoice(CMidiInput& input, platform::Settings& settings, CEditorNotify* notify, int device,
                          const std::string& listedName = {});

// The MIDI output devices the program keeps open for its machines: one flag
// per device number 0..255 (the system's output ports in their order),
// stored in the section "Settings" as "OpenMidiOutDevs", two upper-case
// hexadecimal digits per flagged number in ascending order (devices 1 and
// 16 give "0110"). Sync opens every flagged device that is not open and
// closes every open device that is no longer flagged, in the engine's
// CMidiOutDevices, which the machines send through.
//
// The stored text is untrusted: a trailing odd character is left out, and
// a character that is no upper-case hexadecimal digit counts as 0.
// User-interface thread only.
#pragma once

#include <host/MidiOutDevices.h>

#include <platform/MidiDevices.h>

#include <bitset>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Settings;
}

inline constexpr const char* OpenMidiOutDevsKey = "OpenMidiOutDevs";

using MidiOutFlags = std::bitset<CMidiOutDevices::DeviceCount>;

// 0..9 for '0'..'9', 10..15 for 'A'..'F', 0 for every other character.
int HexDigitValue(char c);
MidiOutFlags ParseOpenMidiOutDevs(std::string_view stored);
std::string FormatOpenMidiOutDevs(const MidiOutFlags& flags);
// "Can't open midi device <n>" and "Can't close midi device <n>".
std::string CantOpenMidiDeviceText(int device);
std::string CantCloseMidiDeviceText(int device);

class CMidiOutChoice {
public:
    // A port of the MIDI system, not yet open; null when none can be reached.
    using PortMaker = std::function<std::unique_ptr<platform::MidiOut>()>;

    // devices must outlive the choice. Without a port maker, ports come from
    // the first MIDI system that answers.
    explicit CMidiOutChoice(CMidiOutDevices& devices, PortMaker makePort = nullptr);

    void SetPortMaker(PortMaker makePort);
    // The system's output ports, in device-number order.
    std::vector<std::string> DeviceNames() const;

    const MidiOutFlags& Flags() const { return flags; }
    void SetFlags(const MidiOutFlags& newFlags) { flags = newFlags; }

    // Start-up: the stored flags, every device closed first.
    void Load(const platform::Settings& settings);
    // False when the write failed.
    bool Save(platform::Settings& settings) const;
    // Opens and closes devices as the flags say, in ascending order; gives
    // the message of every device that would not open or close (a device
    // that does not close stays open).
    std::vector<std::string> Sync();

private:
    CMidiOutDevices& devices;
    PortMaker makePort;
    MidiOutFlags flags;
};

// The MIDI output devices the program keeps open for its machines: one flag
// per device number 0..255 (the system's output ports in their order),
// stored in the section "Settings" as "OpenMidiOutDevs", two upper-case
// hexadecimal digits per flagged number in ascending order (devices 1 and
// 16 give "0110"). Sync opens every flagged device that is not open and
// closes every open device that is no longer flagged, in the engine's
// CMidiOutDevices, which the machines send through.
//
// A device also keeps the name of its port ("OpenMidiOutDevName" and the
// device's two digits), which wins over the number when the port is opened:
// the numbers of the system's ports change as other programs' ports come
// and go. A device flagged without a name (stored before names were) opens
// the port at its number and keeps that port's name from then on.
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
// Followed by the device's two upper-case hexadecimal digits.
inline constexpr const char* OpenMidiOutDevNameKey = "OpenMidiOutDevName";
// A stored name longer than any port name of a MIDI system is cut there.
inline constexpr std::size_t MaxMidiOutNameBytes = 512;

using MidiOutFlags = std::bitset<CMidiOutDevices::DeviceCount>;

// 0..9 for '0'..'9', 10..15 for 'A'..'F', 0 for every other character.
int HexDigitValue(char c);
MidiOutFlags ParseOpenMidiOutDevs(std::string_view stored);
std::string FormatOpenMidiOutDevs(const MidiOutFlags& flags);
// "Can't open midi device <n>" and "Can't close midi device <n>"; the
// first with the port's name, when known, and the reason, when given.
std::string CantOpenMidiDeviceText(int device, const std::string& port = {}, const std::string& why = {});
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
    // The port name a device opens; empty: the port at its number.
    const std::string& NameOf(int device) const;

    // The page's check marks for the ports it lists: a flagged device's
    // port found by its name, else (no name) the port at its number.
    std::vector<bool> ChecksFor(const std::vector<std::string>& listed) const;
    // The page's Apply: checked listed ports are flagged, unchecked ones
    // not. A port a device has already keeps that device's number; a newly
    // checked one takes its place in the list as number, or the first free
    // number when that one is taken. Devices whose port is not listed keep
    // their flags.
    void SetListed(const std::vector<std::string>& listed, const std::vector<bool>& checked);

    // Start-up: the stored flags, every device closed first.
    void Load(const platform::Settings& settings);
    // False when the write failed.
    bool Save(platform::Settings& settings);
    // Opens and closes devices as the flags say, in ascending order; gives
    // the message of every device that would not open or close (a device
    // that does not close stays open).
    std::vector<std::string> Sync();

private:
    CMidiOutDevices& devices;
    PortMaker makePort;
    MidiOutFlags flags;
    std::vector<std::string> names = std::vector<std::string>(CMidiOutDevices::DeviceCount);
    // Devices with a name in the settings as last read or written, whose
    // value goes when the device has none.
    MidiOutFlags storedNames;
};

/*
 * Keeps the set of flagged MIDI output device numbers and each flagged device's port name. It
 * turns them to and from the stored hexadecimal text and one name value per device, and makes the
 * open ports in the shared device table match the flags. Load closes every open device and reads
 * the flags and names, SetListed applies the page's check marks, and Save writes the flags and
 * names. Sync then opens or closes ports through makePort. Load, SetListed and SetFlags change
 * only flags and names, so ports change only when Sync follows.
 */
#include "core/prefs/MidiOutChoice.h"

#include <platform/Settings.h>

#include <cstddef>

namespace {

constexpr const char* SettingsSection = "Settings";
constexpr const char HexDigits[] = "0123456789ABCDEF";

// Tries each available backend in order and gives the first port one creates; a failing backend's
// error text is dropped, and null comes back when none answers.
std::unique_ptr<platform::MidiOut> FirstSystemPort()
{
    for (platform::MidiBackend backend : platform::AvailableMidiBackends()) {
        std::string error;
        if (auto port = platform::CreateMidiOut(backend, "Quom", error))
            return port;
    }
    return nullptr;
}

}  // namespace

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

MidiOutFlags ParseOpenMidiOutDevs(std::string_view stored)
{
    MidiOutFlags flags;
    // Each pair of characters gives one device number, high digit first, so "0110" sets 1 and 16;
    // a lone last character fails i + 1 < size and is skipped.
    for (size_t i = 0; i + 1 < stored.size(); i += 2)
        flags.set(static_cast<size_t>(16 * HexDigitValue(stored[i]) + HexDigitValue(stored[i + 1])));
    return flags;
}

std::string FormatOpenMidiOutDevs(const MidiOutFlags& flags)
{
    std::string text;
    // Walking the bits upward gives the ascending stored order; device 16 writes HexDigits[1] then
    // HexDigits[0], "10".
    for (size_t device = 0; device < flags.size(); ++device) {
        if (flags.test(device)) {
            text += HexDigits[device >> 4];
            text += HexDigits[device & 15];
        }
    }
    return text;
}

std::string CantOpenMidiDeviceText(int device, const std::string& port, const std::string& why)
{
    std::string text = "Can't open midi device " + std::to_string(device);
    if (!port.empty())
        text += " (\"" + port + "\")";
    if (!why.empty())
        text += ": " + why;
    return text;
}

namespace {

std::string NameKey(int device)
{
    // The high digit is masked to 15, so device 5 gives "OpenMidiOutDevName05" and any number
    // still picks a digit from the table.
    return std::string(OpenMidiOutDevNameKey) + HexDigits[(device >> 4) & 15] + HexDigits[device & 15];
}

}  // namespace

std::string CantCloseMidiDeviceText(int device) { return "Can't close midi device " + std::to_string(device); }

CMidiOutChoice::CMidiOutChoice(CMidiOutDevices& outputs, PortMaker maker) : devices(outputs)
{
    SetPortMaker(std::move(maker));
}

// An empty maker is replaced by FirstSystemPort, so makePort is never empty and is called without
// a check.
void CMidiOutChoice::SetPortMaker(PortMaker maker) { makePort = maker ? std::move(maker) : FirstSystemPort; }

std::vector<std::string> CMidiOutChoice::DeviceNames() const
{
    // A fresh port is made only to list the names and is dropped on return; null gives an empty
    // list.
    std::unique_ptr<platform::MidiOut> port = makePort();
    return port ? port->PortNames() : std::vector<std::string>{};
}

void CMidiOutChoice::Load(const platform::Settings& settings)
{
    // Every open device is taken out of the table and closed first, so the Sync that follows opens
    // exactly the flagged ones.
    flags.reset();
    for (int device = 0; device < CMidiOutDevices::DeviceCount; ++device)
        if (std::unique_ptr<platform::MidiOut> old = devices.Replace(device, nullptr))
            old->Close();
    flags = ParseOpenMidiOutDevs(settings.GetString(SettingsSection, OpenMidiOutDevsKey));
    // storedNames notes every name value present in the settings, flagged or not, so Save can
    // remove it; names are kept only for flagged devices.
    storedNames.reset();
    for (int device = 0; device < CMidiOutDevices::DeviceCount; ++device) {
        std::string name = settings.GetString(SettingsSection, NameKey(device));
        if (name.size() > MaxMidiOutNameBytes)
            name.resize(MaxMidiOutNameBytes);
        storedNames.set(static_cast<size_t>(device), !name.empty());
        names[static_cast<size_t>(device)] = flags.test(static_cast<size_t>(device)) ? name : std::string();
    }
}

const std::string& CMidiOutChoice::NameOf(int device) const
{
    // A number out of range gives an empty static string, which reads as "open by number".
    static const std::string none;
    return device >= 0 && device < CMidiOutDevices::DeviceCount ? names[static_cast<size_t>(device)] : none;
}

std::vector<bool> CMidiOutChoice::ChecksFor(const std::vector<std::string>& listed) const
{
    // A nameless flagged device checks the listed port at its own number; a named one checks every
    // listed port with that name, and nothing when its name is not listed.
    std::vector<bool> checks(listed.size(), false);
    for (size_t device = 0; device < flags.size(); ++device) {
        if (!flags.test(device))
            continue;
        if (names[device].empty()) {
            if (device < listed.size())
                checks[device] = true;
            continue;
        }
        for (size_t i = 0; i < listed.size(); ++i)
            if (listed[i] == names[device])
                checks[i] = true;
    }
    return checks;
}

void CMidiOutChoice::SetListed(const std::vector<std::string>& listed, const std::vector<bool>& checked)
{
    auto isChecked = [&](size_t i) { return i < checked.size() && checked[i]; };
    auto listedAt = [&](const std::string& name) -> std::ptrdiff_t {
        for (size_t i = 0; i < listed.size(); ++i)
            if (listed[i] == name)
                return static_cast<std::ptrdiff_t>(i);
        return -1;
    };
    // What flagged devices hold: kept when checked, let go when not.
    std::vector<bool> held(listed.size(), false);
    // First pass: the first flagged device to reach a checked port keeps it and takes that port's
    // name; a later device reaching the same port, or one whose port is unchecked, loses its flag
    // and name. Devices whose port is not listed (at < 0) are left alone.
    for (size_t device = 0; device < flags.size(); ++device) {
        if (!flags.test(device))
            continue;
        const std::ptrdiff_t at = names[device].empty()
                                      ? (device < listed.size() ? static_cast<std::ptrdiff_t>(device) : -1)
                                      : listedAt(names[device]);
        if (at < 0)
            continue;
        const auto i = static_cast<size_t>(at);
        if (isChecked(i) && !held[i]) {
            held[i] = true;
            names[device] = listed[i];
        } else {
            flags.reset(device);
            names[device].clear();
        }
    }
    // Second pass: each checked port no device holds takes its own list index as number when that
    // is free, else the lowest free number. Example: listed {"A","B"} both checked, device 1
    // already flagged for an unlisted port, gives A device 0 and B device 2. When no number is
    // free, the remaining ports are dropped.
    for (size_t i = 0; i < listed.size(); ++i) {
        if (!isChecked(i) || held[i])
            continue;
        size_t device = i;
        if (device >= flags.size() || flags.test(device)) {
            device = 0;
            while (device < flags.size() && flags.test(device))
                ++device;
            if (device == flags.size())
                break;
        }
        flags.set(device);
        names[device] = listed[i];
        held[i] = true;
    }
}

bool CMidiOutChoice::Save(platform::Settings& settings)
{
    // Each write or removal is placed before && written, so every one is attempted after an
    // earlier failure. storedNames is then set to the named state, so a later Save removes the
    // value once the device loses its name.
    bool written = settings.WriteString(SettingsSection, OpenMidiOutDevsKey, FormatOpenMidiOutDevs(flags));
    for (int device = 0; device < CMidiOutDevices::DeviceCount; ++device) {
        const auto d = static_cast<size_t>(device);
        const bool named = flags.test(d) && !names[d].empty();
        if (named)
            written = settings.WriteString(SettingsSection, NameKey(device), names[d]) && written;
        else if (storedNames.test(d))
            written = settings.Remove(SettingsSection, NameKey(device)) && written;
        storedNames.set(d, named);
    }
    return written;
}

std::vector<std::string> CMidiOutChoice::Sync()
{
    std::vector<std::string> failures;
    for (int device = 0; device < CMidiOutDevices::DeviceCount; ++device) {
        bool open = devices.IsOpen(device);
        if (flags.test(static_cast<size_t>(device)) && !open) {
            // Also a port the system no longer has: told at every sync.
            std::string& name = names[static_cast<size_t>(device)];
            // Each device gets its own newly made port.
            std::unique_ptr<platform::MidiOut> port = makePort();
            if (!port) {
                failures.push_back(CantOpenMidiDeviceText(device, name, "no MIDI system answers"));
                continue;
            }
            if (name.empty()) {
                // Stored by number alone: the port there now, by its name from here on.
                const std::vector<std::string> listed = port->PortNames();
                if (static_cast<size_t>(device) < listed.size())
                    name = listed[static_cast<size_t>(device)];
            }
            // A known name opens by name; only when no name could be found does the device open by
            // number. A name found above stays even if opening fails, so later syncs try that
            // name.
            if (name.empty() ? port->Open(static_cast<unsigned>(device)) : port->OpenByName(name))
                devices.Replace(device, std::move(port));
            else
                failures.push_back(CantOpenMidiDeviceText(device, name, port->LastError()));
        } else if (!flags.test(static_cast<size_t>(device)) && open) {
            // Closed outside the device's mutex: a sender never waits on it.
            std::unique_ptr<platform::MidiOut> port = devices.Replace(device, nullptr);
            // Nothing was taken out of the table, so there is nothing to close.
            if (!port)
                continue;
            port->Close();
            // A port still open after Close goes back into the table and is reported; because its
            // flag stays clear, the next Sync tries again.
            if (port->IsOpen()) {
                failures.push_back(CantCloseMidiDeviceText(device));
                devices.Replace(device, std::move(port));
            }
        }
    }
    return failures;
}

#include "core/prefs/MidiOutChoice.h"

#include <platform/Settings.h>

namespace {

constexpr const char* SettingsSection = "Settings";
constexpr const char HexDigits[] = "0123456789ABCDEF";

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
    for (size_t i = 0; i + 1 < stored.size(); i += 2)
        flags.set(static_cast<size_t>(16 * HexDigitValue(stored[i]) + HexDigitValue(stored[i + 1])));
    return flags;
}

std::string FormatOpenMidiOutDevs(const MidiOutFlags& flags)
{
    std::string text;
    for (size_t device = 0; device < flags.size(); ++device) {
        if (flags.test(device)) {
            text += HexDigits[device >> 4];
            text += HexDigits[device & 15];
        }
    }
    return text;
}

std::string CantOpenMidiDeviceText(int device) { return "Can't open midi device " + std::to_string(device); }

std::string CantCloseMidiDeviceText(int device) { return "Can't close midi device " + std::to_string(device); }

CMidiOutChoice::CMidiOutChoice(CMidiOutDevices& outputs, PortMaker maker) : devices(outputs)
{
    SetPortMaker(std::move(maker));
}

void CMidiOutChoice::SetPortMaker(PortMaker maker) { makePort = maker ? std::move(maker) : FirstSystemPort; }

std::vector<std::string> CMidiOutChoice::DeviceNames() const
{
    std::unique_ptr<platform::MidiOut> port = makePort();
    return port ? port->PortNames() : std::vector<std::string>{};
}

void CMidiOutChoice::Load(const platform::Settings& settings)
{
    flags.reset();
    for (int device = 0; device < CMidiOutDevices::DeviceCount; ++device)
        if (std::unique_ptr<platform::MidiOut> old = devices.Replace(device, nullptr))
            old->Close();
    flags = ParseOpenMidiOutDevs(settings.GetString(SettingsSection, OpenMidiOutDevsKey));
}

bool CMidiOutChoice::Save(platform::Settings& settings) const
{
    return settings.WriteString(SettingsSection, OpenMidiOutDevsKey, FormatOpenMidiOutDevs(flags));
}

std::vector<std::string> CMidiOutChoice::Sync()
{
    std::vector<std::string> failures;
    for (int device = 0; device < CMidiOutDevices::DeviceCount; ++device) {
        bool open = devices.IsOpen(device);
        if (flags.test(static_cast<size_t>(device)) && !open) {
            // Also a number the system no longer has: told at every sync.
            std::unique_ptr<platform::MidiOut> port = makePort();
            if (port && port->Open(static_cast<unsigned>(device)))
                devices.Replace(device, std::move(port));
            else
                failures.push_back(CantOpenMidiDeviceText(device));
        } else if (!flags.test(static_cast<size_t>(device)) && open) {
            // Closed outside the device's mutex: a sender never waits on it.
            std::unique_ptr<platform::MidiOut> port = devices.Replace(device, nullptr);
            if (!port)
                continue;
            port->Close();
            if (port->IsOpen()) {
                failures.push_back(CantCloseMidiDeviceText(device));
                devices.Replace(device, std::move(port));
            }
        }
    }
    return failures;
}

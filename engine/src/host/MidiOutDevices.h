// The studio's MIDI output devices, numbers 0..255: an open port or none
// for each. The preferences open and close them on the user-interface
// thread; machines send short messages through them from any thread.
//
// Each device has its own mutex, held only while one message is sent or a
// port is swapped in or out; closing a port happens outside it. A sender
// that must not wait (one that holds the song lock, the player above all)
// only tries the mutex and drops the message when it is busy.
#pragma once

#include <platform/MidiDevices.h>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

class CMidiOutDevices {
public:
    static constexpr int DeviceCount = 256;

    enum class SendResult { Sent, NotOpen, Busy, Failed };

    CMidiOutDevices() = default;
    CMidiOutDevices(const CMidiOutDevices&) = delete;
    CMidiOutDevices& operator=(const CMidiOutDevices&) = delete;

    // Puts a port (or none) in a device's place and hands back the one it
    // held, for the caller to close; nothing for a number outside 0..255.
    std::unique_ptr<platform::MidiOut> Replace(int device, std::unique_ptr<platform::MidiOut> port);
    bool IsOpen(int device);

    SendResult Send(int device, uint32_t message, bool mayWait);

private:
    struct Device {
        std::mutex mutex;
        std::unique_ptr<platform::MidiOut> port;
    };
    std::array<Device, DeviceCount> devices;
};

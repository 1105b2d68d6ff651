/*
 * Each device number picks a slot of the fixed array, and every operation works under that slot's
 * own mutex, so traffic on one device never blocks another. Replace hands back the old port so the
 * caller closes it after the lock is released. Send either waits for the lock or only tries it, as
 * the caller asks.
 */
#include "host/MidiOutDevices.h"

#include <utility>

namespace {

bool IsDevice(int device) { return device >= 0 && device < CMidiOutDevices::DeviceCount; }

}  // namespace

std::unique_ptr<platform::MidiOut> CMidiOutDevices::Replace(int device, std::unique_ptr<platform::MidiOut> port)
{
    if (!IsDevice(device))
        return port;
    Device& d = devices[static_cast<size_t>(device)];
    std::lock_guard hold(d.mutex);
    return std::exchange(d.port, std::move(port));
}

bool CMidiOutDevices::IsOpen(int device)
{
    if (!IsDevice(device))
        return false;
    Device& d = devices[static_cast<size_t>(device)];
    std::lock_guard hold(d.mutex);
    return d.port && d.port->IsOpen();
}

CMidiOutDevices::SendResult CMidiOutDevices::Send(int device, uint32_t message, bool mayWait)
{
    if (!IsDevice(device))
        return SendResult::NotOpen;
    Device& d = devices[static_cast<size_t>(device)];
    std::unique_lock hold(d.mutex, std::defer_lock);
    // A sender that may not wait gets Busy when the lock is taken: the message is dropped and
    // never retried.
    if (mayWait)
        hold.lock();
    else if (!hold.try_lock())
        return SendResult::Busy;
    if (!d.port || !d.port->IsOpen())
        return SendResult::NotOpen;
    return d.port->Send(message) ? SendResult::Sent : SendResult::Failed;
}

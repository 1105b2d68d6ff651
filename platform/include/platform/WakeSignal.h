// A wake-up that any thread may raise without a lock or an allocation, even
// the audio thread: one write to an event descriptor. The thread that waits
// watches the descriptor (a socket notifier, poll) and clears it.
#pragma once

namespace platform {

class WakeSignal {
public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    // Readable while raised; -1 when no descriptor could be made (then
    // Raise does nothing and the waiting side must look by itself).
    int Descriptor() const { return fd; }
    // Any thread; never blocks.
    void Raise() noexcept;
    // The waiting thread: lowers it again.
    void Clear() noexcept;
    // Waits up to timeoutMs (-1: forever) for a raise; true when raised.
    bool Wait(int timeoutMs) const noexcept;

private:
    int fd;
};

}  // namespace platform

// The hand-over of single values between the threads that set them (the
// Parameters dialog, MIDI input) and the player. Writers hold the lock only
// for a few byte stores; the player only tries it, so it never waits on
// another thread: when the lock is busy the values stay pending and are taken
// at the next tick.
#pragma once

#include <atomic>
#include <thread>

class CParameterLock {
public:
    void lock() noexcept
    {
        for (int spins = 0; locked.exchange(true, std::memory_order_acquire); ++spins) {
            while (locked.load(std::memory_order_relaxed)) {
                if (++spins > 64)
                    std::this_thread::yield();
            }
        }
    }
    bool try_lock() noexcept { return !locked.exchange(true, std::memory_order_acquire); }
    void unlock() noexcept { locked.store(false, std::memory_order_release); }

private:
    std::atomic<bool> locked{false};
};

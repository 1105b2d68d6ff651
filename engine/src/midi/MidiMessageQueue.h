// The hand-over of short MIDI messages from the MIDI system's thread (for
// JACK its process thread, which must never wait) to the MIDI input's own
// dispatch thread. Push is wait-free and allocates nothing; a full queue
// drops the new message. One producer and one consumer at a time.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

class CMidiMessageQueue {
public:
    static constexpr std::uint32_t Capacity = 1024;

    // Producer: false when the queue is full.
    bool Push(std::uint32_t message) noexcept
    {
        std::uint32_t head = writeIndex.load(std::memory_order_relaxed);
        if (head - readIndex.load(std::memory_order_acquire) == Capacity)
            return false;
        slots[head % Capacity] = message;
        writeIndex.store(head + 1, std::memory_order_release);
        Signal();
        return true;
    }

    // Consumer: false when nothing is queued.
    bool Pop(std::uint32_t& message) noexcept
    {
        std::uint32_t tail = readIndex.load(std::memory_order_relaxed);
        if (tail == writeIndex.load(std::memory_order_acquire))
            return false;
        message = slots[tail % Capacity];
        readIndex.store(tail + 1, std::memory_order_release);
        return true;
    }

    // Consumer: returns once something was pushed (or Signal was called)
    // since the last return.
    void Wait() noexcept
    {
        signalled.wait(false, std::memory_order_acquire);
        signalled.exchange(false, std::memory_order_acq_rel);
    }

    // Wakes the consumer; a wake-up that nobody waits for is kept.
    void Signal() noexcept
    {
        if (!signalled.exchange(true, std::memory_order_acq_rel))
            signalled.notify_one();
    }

private:
    std::array<std::uint32_t, Capacity> slots{};
    alignas(64) std::atomic<std::uint32_t> writeIndex{0};
    alignas(64) std::atomic<std::uint32_t> readIndex{0};
    alignas(64) std::atomic<bool> signalled{false};
};

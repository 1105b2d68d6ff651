// A hand-over of packed short MIDI messages (MidiMessage.h) from one thread
// to another where the producer or the consumer must never wait: the MIDI
// system's thread to the MIDI input's dispatch thread, or a machine's send
// on the audio thread to a JACK port's process callback. Push and Put are
// wait-free and allocate nothing; a full queue drops the new message. One
// producer and one consumer at a time.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace platform {

class MidiMessageQueue {
public:
    static constexpr std::uint32_t Capacity = 1024;

    // Producer: false when the queue is full. Put wakes no one.
    bool Put(std::uint32_t message) noexcept
    {
        std::uint32_t head = writeIndex.load(std::memory_order_relaxed);
        if (head - readIndex.load(std::memory_order_acquire) == Capacity)
            return false;
        slots[head % Capacity] = message;
        writeIndex.store(head + 1, std::memory_order_release);
        return true;
    }
    // The same, and wakes a consumer in Wait.
    bool Push(std::uint32_t message) noexcept
    {
        if (!Put(message))
            return false;
        Signal();
        return true;
    }

    // Consumer: the oldest message without taking it; false when nothing is
    // queued.
    bool Front(std::uint32_t& message) const noexcept
    {
        std::uint32_t tail = readIndex.load(std::memory_order_relaxed);
        if (tail == writeIndex.load(std::memory_order_acquire))
            return false;
        message = slots[tail % Capacity];
        return true;
    }
    // Consumer: takes the message Front gave.
    void DropFront() noexcept { readIndex.store(readIndex.load(std::memory_order_relaxed) + 1, std::memory_order_release); }
    // Consumer: false when nothing is queued.
    bool Pop(std::uint32_t& message) noexcept
    {
        if (!Front(message))
            return false;
        DropFront();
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

}  // namespace platform

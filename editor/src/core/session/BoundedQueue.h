// A fixed-size queue that any number of threads may push into and pop from
// without a lock or an allocation: every slot is made when the queue is.
// A push into a full queue fails at once; nothing ever waits.
//
// Each slot carries a sequence number that tells a pusher whether the slot
// is free for its turn and a popper whether it holds the turn's value (the
// classic bounded ring of per-slot turn counters).
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <type_traits>

template <typename T>
class CBoundedQueue {
    static_assert(std::is_trivially_copyable_v<T>, "queued values are copied as they are");

public:
    // capacity is rounded up to a power of two.
    explicit CBoundedQueue(size_t capacity) : mask(RoundUp(capacity) - 1), slots(new Slot[mask + 1])
    {
        for (size_t i = 0; i <= mask; ++i)
            slots[i].turn.store(i, std::memory_order_relaxed);
    }
    CBoundedQueue(const CBoundedQueue&) = delete;
    CBoundedQueue& operator=(const CBoundedQueue&) = delete;

    size_t Capacity() const { return mask + 1; }

    // Any thread. False when the queue is full.
    bool Push(const T& value) noexcept
    {
        size_t position = tail.load(std::memory_order_relaxed);
        for (;;) {
            Slot& slot = slots[position & mask];
            size_t turn = slot.turn.load(std::memory_order_acquire);
            auto difference = static_cast<std::ptrdiff_t>(turn - position);
            if (difference == 0) {
                if (tail.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                    slot.value = value;
                    slot.turn.store(position + 1, std::memory_order_release);
                    return true;
                }
            } else if (difference < 0) {
                return false;
            } else {
                position = tail.load(std::memory_order_relaxed);
            }
        }
    }

    // Any thread. False when the queue is empty.
    bool Pop(T& value) noexcept
    {
        size_t position = head.load(std::memory_order_relaxed);
        for (;;) {
            Slot& slot = slots[position & mask];
            size_t turn = slot.turn.load(std::memory_order_acquire);
            auto difference = static_cast<std::ptrdiff_t>(turn - (position + 1));
            if (difference == 0) {
                if (head.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
                    value = slot.value;
                    slot.turn.store(position + mask + 1, std::memory_order_release);
                    return true;
                }
            } else if (difference < 0) {
                return false;
            } else {
                position = head.load(std::memory_order_relaxed);
            }
        }
    }

private:
    struct Slot {
        std::atomic<size_t> turn{0};
        T value{};
    };

    static size_t RoundUp(size_t n)
    {
        size_t size = 2;
        while (size < n)
            size *= 2;
        return size;
    }

    const size_t mask;
    std::unique_ptr<Slot[]> slots;
    alignas(64) std::atomic<size_t> tail{0};
    alignas(64) std::atomic<size_t> head{0};
};

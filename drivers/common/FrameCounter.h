// A position in frames, written by one thread and read by any.
#pragma once

#include <atomic>
#include <cstdint>

namespace quom::drivers {

// Counts in unsigned 32 bits so that it wraps instead of overflowing; the
// host reads it as an int and compares positions by their difference.
class FrameCounter {
public:
    void Advance(uint32_t frames) { value_.fetch_add(frames, std::memory_order_release); }
    void Store(uint32_t value) { value_.store(value, std::memory_order_release); }
    uint32_t Load() const { return value_.load(std::memory_order_acquire); }
    int AsInt() const { return static_cast<int>(Load()); }

private:
    std::atomic<uint32_t> value_{0};
};

}  // namespace quom::drivers

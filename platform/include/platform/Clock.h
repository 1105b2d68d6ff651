// The monotonic clock, and the waiting on it that a periodic thread needs,
// behind an interface so that tests can drive time by hand.
#pragma once

#include <atomic>
#include <cstdint>

namespace platform {

// Nanoseconds of CLOCK_MONOTONIC: never jumps, unrelated to the wall clock.
std::int64_t MonotonicNowNs();

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t NowNs() const = 0;
    // Returns once NowNs() >= deadlineNs, or soon after stop becomes true.
    virtual void WaitUntil(std::int64_t deadlineNs, const std::atomic<bool>& stop) = 0;
};

class MonotonicClock : public Clock {
public:
    std::int64_t NowNs() const override { return MonotonicNowNs(); }
    // Sleeps to the absolute deadline (so late wake-ups do not add up), in
    // slices of at most 10 ms to notice stop.
    void WaitUntil(std::int64_t deadlineNs, const std::atomic<bool>& stop) override;
};

}  // namespace platform

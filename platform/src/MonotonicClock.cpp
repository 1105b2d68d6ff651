/*
 * Reads the monotonic clock in nanoseconds and sleeps until a deadline, waking at least every 10
 * ms to see whether it was asked to stop.
 */
#include <platform/Clock.h>

#include <algorithm>
#include <cerrno>
#include <time.h>

namespace platform {
namespace {
constexpr std::int64_t StopCheckNs = 10'000'000;
}

std::int64_t MonotonicNowNs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void MonotonicClock::WaitUntil(std::int64_t deadlineNs, const std::atomic<bool>& stop) {
    while (!stop.load(std::memory_order_acquire)) {
        std::int64_t now = MonotonicNowNs();
        if (now >= deadlineNs) return;
        std::int64_t until = std::min(deadlineNs, now + StopCheckNs);
        timespec at{static_cast<time_t>(until / 1'000'000'000), static_cast<long>(until % 1'000'000'000)};
        // A sleep cut short by a signal is retried; since the deadline is absolute, the retry
        // sleeps no longer than needed.
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
        }
    }
}

}  // namespace platform

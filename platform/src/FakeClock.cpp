/*
 * A test clock whose time moves only through Advance: WaitUntil records each deadline and blocks
 * until the time reaches it or stop is set, and WaitForWaiter lets a test wait until some thread
 * is blocked before it advances.
 */
#include <platform/FakeClock.h>

#include <chrono>

namespace platform {

std::int64_t FakeClock::NowNs() const {
    std::lock_guard lock(mutex_);
    return now_;
}

void FakeClock::WaitUntil(std::int64_t deadlineNs, const std::atomic<bool>& stop) {
    std::unique_lock lock(mutex_);
    deadlines_.push_back(deadlineNs);
    while (now_ < deadlineNs && !stop.load(std::memory_order_acquire)) {
        // Set on every pass because Advance clears it, so a waiter that wakes still short of its
        // deadline is seen by WaitForWaiter again.
        waiting_ = true;
        changed_.notify_all();
        // Short real waits, so that a stop is seen without a notification.
        changed_.wait_for(lock, std::chrono::milliseconds(1));
    }
    waiting_ = false;
}

void FakeClock::Advance(std::int64_t ns) {
    std::lock_guard lock(mutex_);
    now_ += ns;
    waiting_ = false;
    changed_.notify_all();
}

bool FakeClock::WaitForWaiter(int timeoutMs) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return waiting_; });
}

std::vector<std::int64_t> FakeClock::Deadlines() const {
    std::lock_guard lock(mutex_);
    return deadlines_;
}

}  // namespace platform

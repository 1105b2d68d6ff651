// A clock for tests: time moves only when the test advances it. It records
// every deadline waited for.
#pragma once

#include <platform/Clock.h>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace platform {

class FakeClock : public Clock {
public:
    explicit FakeClock(std::int64_t startNs = 0) : now_(startNs) {}

    std::int64_t NowNs() const override;
    void WaitUntil(std::int64_t deadlineNs, const std::atomic<bool>& stop) override;

    void Advance(std::int64_t ns);
    // Blocks (in real time, up to timeoutMs) until some thread waits for a
    // deadline later than the current time; false on time-out.
    bool WaitForWaiter(int timeoutMs = 5000);
    std::vector<std::int64_t> Deadlines() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::int64_t now_;
    bool waiting_ = false;
    std::vector<std::int64_t> deadlines_;
};

}  // namespace platform

// A thread of its own that calls a function every period, on a fixed grid
// of absolute times: a late wake-up does not shift later calls, and periods
// missed altogether are skipped rather than made up in a burst.
#pragma once

#include <platform/Clock.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

class PeriodicThread {
public:
    // The clock must outlive the thread; null means the monotonic clock.
    explicit PeriodicThread(Clock* clock = nullptr);
    ~PeriodicThread();  // stops
    PeriodicThread(const PeriodicThread&) = delete;
    PeriodicThread& operator=(const PeriodicThread&) = delete;

    // Starts calling tick every periodMs (first call one period from now).
    // False, with a reason, when already running, when periodMs < 1 or when
    // no thread can be made.
    bool Start(int periodMs, std::function<void()> tick, std::string& error);
    // Returns once the thread has ended (within about 10 ms after a running
    // tick returns); tick is never called after that. From inside tick it
    // only asks the thread to end.
    void Stop();
    bool IsRunning() const;

private:
    void Run(std::int64_t periodNs);

    MonotonicClock monotonic_;
    Clock* clock_;
    std::function<void()> tick_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex control_;  // Start and Stop from different threads
};

}  // namespace platform

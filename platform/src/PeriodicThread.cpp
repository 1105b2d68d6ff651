/*
 * Runs a callback on its own thread once per period, timed by a supplied clock or, when none is
 * given, by its own monotonic one. Start and Stop are serialized by a mutex. Stop raises a flag
 * that the waiting loop polls and then joins, except when called from the tick itself, which only
 * raises the flag.
 */
#include <platform/PeriodicThread.h>

#include <system_error>

namespace platform {
namespace {
// Which periodic thread, if any, the calling thread is.
thread_local const PeriodicThread* runningHere = nullptr;
}  // namespace

PeriodicThread::PeriodicThread(Clock* clock) : clock_(clock ? clock : &monotonic_) {}

PeriodicThread::~PeriodicThread() { Stop(); }

bool PeriodicThread::Start(int periodMs, std::function<void()> tick, std::string& error) {
    std::lock_guard lock(control_);
    if (thread_.joinable()) {
        error = "the timer thread runs already";
        return false;
    }
    if (periodMs < 1 || !tick) {
        error = "invalid timer period or callback";
        return false;
    }
    tick_ = std::move(tick);
    stop_.store(false);
    try {
        thread_ = std::thread(&PeriodicThread::Run, this, std::int64_t{periodMs} * 1'000'000);
    } catch (const std::system_error& e) {
        error = std::string("cannot start the timer thread: ") + e.what();
        tick_ = nullptr;
        return false;
    }
    return true;
}

void PeriodicThread::Stop() {
    stop_.store(true, std::memory_order_release);
    if (runningHere == this) return;  // the tick asked; the owner joins later
    std::lock_guard lock(control_);
    if (thread_.joinable()) thread_.join();
    tick_ = nullptr;
}

bool PeriodicThread::IsRunning() const {
    std::lock_guard lock(control_);
    // Reports false as soon as a stop is asked, even before the thread has been joined.
    return thread_.joinable() && !stop_.load();
}

void PeriodicThread::Run(std::int64_t periodNs) {
    runningHere = this;
    std::int64_t deadline = clock_->NowNs() + periodNs;
    while (true) {
        clock_->WaitUntil(deadline, stop_);
        if (stop_.load(std::memory_order_acquire)) return;
        tick_();
        deadline += periodNs;
        std::int64_t now = clock_->NowNs();
        // Ticks missed because a tick ran long are skipped: with period 10, deadline 20 and now
        // 35, it adds (15/10+1)*10 = 20, giving 40.
        if (deadline <= now) deadline += ((now - deadline) / periodNs + 1) * periodNs;
    }
}

}  // namespace platform

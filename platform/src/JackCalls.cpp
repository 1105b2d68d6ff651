/*
 * JackTurnState guards a turn flag and a count of calls in flight with one mutex and condition
 * variable: a turn starts only when the flag is clear and the count is zero, and each Give or
 * EndCall wakes the waiters. JackCallThread runs a function on a detached thread and lets callers
 * wait for it within a limit.
 */
#include <platform/JackCalls.h>

#include <algorithm>
#include <system_error>
#include <thread>

namespace platform {

bool JackTurnState::Take(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex);
    if (!free.wait_for(lock, limit, [&] { return !taken && calls == 0; })) return false;
    taken = true;
    return true;
}

void JackTurnState::Give() {
    std::lock_guard lock(mutex);
    taken = false;
    free.notify_all();
}

bool JackTurnState::Taken() const {
    std::lock_guard lock(mutex);
    return taken;
}

void JackTurnState::BeginCall() {
    std::lock_guard lock(mutex);
    ++calls;
}

void JackTurnState::EndCall() {
    std::lock_guard lock(mutex);
    calls = std::max(calls - 1, 0);
    free.notify_all();
}

bool JackTurnState::CallInFlight() const {
    std::lock_guard lock(mutex);
    return calls != 0;
}

bool JackTurnState::WaitForCalls(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex);
    return free.wait_for(lock, limit, [&] { return calls == 0; });
}

struct JackCallThread::State {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
};

JackCallThread::JackCallThread(std::function<void()> call, Count begin, Count end)
    : state(std::make_shared<State>()) {
    // Runs on the caller's thread, so the call is counted before it can start and before any turn
    // could begin around it.
    begin();
    const auto run = [end](const std::function<void()>& work, State& state) {
        work();
        end();
        std::lock_guard lock(state.mutex);
        state.done = true;
        state.finished.notify_all();
    };
    try {
        // The thread holds its own share of State, so a caller that stopped waiting may destroy
        // this object while the call goes on.
        std::thread([run, call, state = state] { run(call, *state); }).detach();
    } catch (const std::system_error&) {
        // Without a new thread the call runs here, and WaitFor then returns true at once.
        run(call, *state);
    }
}

bool JackCallThread::WaitFor(std::chrono::milliseconds limit) const {
    std::unique_lock lock(state->mutex);
    return state->finished.wait_for(lock, limit, [&] { return state->done; });
}

}  // namespace platform

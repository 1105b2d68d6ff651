#include "JackCall.h"

#include <platform/JackClientGate.h>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform {

struct JackCall::State {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
};

JackCall::JackCall(std::function<void()> call) : state(std::make_shared<State>()) {
    JackClientGate& gate = JackClientGate::Process();
    gate.BeginCall();
    const auto run = [&gate](const std::function<void()>& work, State& state) {
        work();
        gate.EndCall();
        std::lock_guard lock(state.mutex);
        state.done = true;
        state.finished.notify_all();
    };
    try {
        std::thread([run, call, state = state] { run(call, *state); }).detach();
    } catch (const std::system_error&) {
        run(call, *state);
    }
}

bool JackCall::WaitFor(std::chrono::milliseconds limit) const {
    std::unique_lock lock(state->mutex);
    return state->finished.wait_for(lock, limit, [&] { return state->done; });
}

}  // namespace platform

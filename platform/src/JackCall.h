// A call into libjack on a thread of its own. libjack may never return from
// a call to a server that hangs, so the caller waits for it only so long;
// the process's JACK gate counts the call until it returned, and no turn
// starts meanwhile. What the call uses it holds itself.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace platform {

class JackCall {
public:
    // Starts call; without a thread to be had, runs it here.
    explicit JackCall(std::function<void()> call);
    // True once the call returned, after waiting at most limit.
    bool WaitFor(std::chrono::milliseconds limit) const;

private:
    struct State;
    std::shared_ptr<State> state;
};

// Runs call and waits for it at most limit; true when it returned.
inline bool CallWithin(std::chrono::milliseconds limit, std::function<void()> call) {
    return JackCall(std::move(call)).WaitFor(limit);
}

}  // namespace platform

// A call into libjack on a thread of its own (JackCalls.h), counted with the
// process's JACK gate: the caller waits for it only so long, and no turn
// starts until it returned. What the call uses it holds itself.
#pragma once

#include <platform/JackCalls.h>

#include <chrono>
#include <functional>

namespace platform {

class JackCall {
public:
    // Starts call; without a thread to be had, runs it here.
    explicit JackCall(std::function<void()> call);
    // True once the call returned, after waiting at most limit.
    bool WaitFor(std::chrono::milliseconds limit) const { return thread.WaitFor(limit); }

private:
    JackCallThread thread;
};

// Runs call and waits for it at most limit; true when it returned.
inline bool CallWithin(std::chrono::milliseconds limit, std::function<void()> call) {
    return JackCall(std::move(call)).WaitFor(limit);
}

}  // namespace platform

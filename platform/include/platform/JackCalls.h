// What every JACK client of the process shares, whoever opens it (the
// studio's MIDI ports, the JACK driver library): the turn in which clients
// are opened and closed, with the count of calls into libjack that outlived
// theirs, and such a call on a thread of its own. libjack may never return
// from a call to a server that hangs, so its caller waits only so long.
//
// A library of its own (quom_jack_calls): the driver library links it, and
// it needs nothing but the C++ library.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {

// Any thread.
class JackTurnState {
public:
    // Waits at most limit until the turn is free and no call is in libjack,
    // then takes it; false when it did not come.
    bool Take(std::chrono::milliseconds limit);
    // Any thread may give it back.
    void Give();
    bool Taken() const;

    // A call into libjack that may outlive its turn: counted before its
    // thread starts, ended by that thread.
    void BeginCall();
    void EndCall();
    bool CallInFlight() const;
    // Waits at most limit until no call is in libjack.
    bool WaitForCalls(std::chrono::milliseconds limit);

private:
    mutable std::mutex mutex;
    std::condition_variable free;
    bool taken = false;
    int calls = 0;
};

// A call into libjack on a thread of its own, counted through begin before
// the thread starts and end once it returned. What the call uses it holds
// itself: the caller may go on without it.
class JackCallThread {
public:
    using Count = void (*)();
    // Starts call; without a thread to be had, runs it here.
    JackCallThread(std::function<void()> call, Count begin, Count end);
    // True once the call returned, after waiting at most limit.
    bool WaitFor(std::chrono::milliseconds limit) const;

private:
    struct State;
    std::shared_ptr<State> state;
};

}  // namespace platform

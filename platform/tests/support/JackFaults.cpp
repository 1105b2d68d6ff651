/*
 * Replaces libjack's client open and close with versions a test can make fail or stall. Each
 * wrapper finds libjack's own function through the dynamic linker, then passes a gate that may
 * hold it inside, then either fails at once (opens only) or calls the real function and counts the
 * held call as finished. One mutex and condition variable serve both gates and the fail counter,
 * so a test thread can set faults and wait on the held or finished counts. Hold comes before the
 * calls meant to stall, and Release before waiting for them to finish.
 */
#include "JackFaults.h"

#include <dlfcn.h>
#include <jack/jack.h>

#include <condition_variable>
#include <cstdarg>
#include <mutex>

namespace jackfaults {
namespace {

// Shared by both gates and the open counters; each wait rechecks its own predicate, so a notify
// meant for one kind only makes the others wait again.
std::mutex mutex;
std::condition_variable changed;
int opensToFail = 0;
int failedOpens = 0;

// Calls of one kind that wait inside while held: how many were held, and
// how many of those have returned from libjack's own since Hold.
struct Gate {
    bool holding = false;
    int held = 0;
    int finished = 0;

    void Hold() {
        std::lock_guard lock(mutex);
        holding = true;
        held = 0;
        finished = 0;
    }
    void Release() {
        std::lock_guard lock(mutex);
        holding = false;
        changed.notify_all();
    }
    bool WaitForHeld(int count, std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] { return held >= count; });
    }
    bool WaitForFinished(int count, std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, limit, [&] { return finished >= count; });
    }
    // Called with the lock held; true when this call was held.
    bool PassLocked(std::unique_lock<std::mutex>& lock) {
        // An unheld call is not counted, so held and finished count only the calls since the last
        // Hold.
        if (!holding) return false;
        ++held;
        changed.notify_all();
        // The wait gives up the lock while blocked, so Release and other wrappers can still take
        // it.
        changed.wait(lock, [this] { return !holding; });
        return true;
    }
    void Finished() {
        std::lock_guard lock(mutex);
        ++finished;
        changed.notify_all();
    }
};

Gate opens;
Gate closes;

template <typename Function>
Function Real(const char* name) {
    // RTLD_NEXT finds the next definition after this program's in load order, libjack's own, so
    // the wrappers never call themselves.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

void FailOpens(int count) {
    std::lock_guard lock(mutex);
    opensToFail = count;
    failedOpens = 0;
}

int FailedOpens() {
    std::lock_guard lock(mutex);
    return failedOpens;
}

void HoldCloses() { closes.Hold(); }
void ReleaseCloses() { closes.Release(); }
bool WaitForHeldCloses(int count, std::chrono::milliseconds limit) { return closes.WaitForHeld(count, limit); }
bool WaitForFinishedHeldCloses(int count, std::chrono::milliseconds limit) {
    return closes.WaitForFinished(count, limit);
}

void HoldOpens() { opens.Hold(); }
void ReleaseOpens() { opens.Release(); }
bool WaitForHeldOpens(int count, std::chrono::milliseconds limit) { return opens.WaitForHeld(count, limit); }
bool WaitForFinishedHeldOpens(int count, std::chrono::milliseconds limit) {
    return opens.WaitForFinished(count, limit);
}

}  // namespace jackfaults

using namespace jackfaults;

// Seen by the driver library only when exported from the program.
#define QUOM_TEST_EXPORT __attribute__((visibility("default")))

extern "C" QUOM_TEST_EXPORT jack_client_t* jack_client_open(const char* name, jack_options_t options,
                                                             jack_status_t* status, ...) {
    using Open = jack_client_t* (*)(const char*, jack_options_t, jack_status_t*, ...);
    // Looked up once, at the first call; a static local is initialised under the language's own
    // lock.
    static const auto real = Real<Open>("jack_client_open");
    bool held = false;
    {
        std::unique_lock lock(mutex);
        // A held open is checked for failure only after it is released: with FailOpens(1) and
        // HoldOpens both set, the released open returns null and is never counted as finished.
        held = opens.PassLocked(lock);
        if (opensToFail > 0) {
            --opensToFail;
            ++failedOpens;
            if (status != nullptr) {
                *status = static_cast<jack_status_t>(JackFailure | JackServerError);
            }
            return nullptr;
        }
    }
    // The one optional argument there is: the server's name.
    jack_client_t* client = nullptr;
    // The extra argument is read only when JackServerName says the caller passed one; reading an
    // argument that was not passed is undefined.
    if ((options & JackServerName) != 0) {
        va_list rest;
        va_start(rest, status);
        const char* server = va_arg(rest, const char*);
        va_end(rest);
        // A va_list cannot be handed to the variadic real open, so the server name goes on as its
        // own argument.
        client = real(name, options, status, server);
    } else {
        client = real(name, options, status);
    }
    if (held) opens.Finished();
    return client;
}

extern "C" QUOM_TEST_EXPORT int jack_client_close(jack_client_t* client) {
    using Close = int (*)(jack_client_t*);
    static const auto real = Real<Close>("jack_client_close");
    bool held = false;
    {
        std::unique_lock lock(mutex);
        held = closes.PassLocked(lock);
    }
    // The lock is released before this call, so other closes and the test can go on while libjack
    // closes.
    const int result = real(client);
    if (held) closes.Finished();
    return result;
}

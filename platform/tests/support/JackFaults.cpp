#include "JackFaults.h"

#include <dlfcn.h>
#include <jack/jack.h>

#include <condition_variable>
#include <cstdarg>
#include <mutex>

namespace jackfaults {
namespace {

std::mutex mutex;
std::condition_variable changed;
int opensToFail = 0;
int failedOpens = 0;
bool holding = false;
int heldCloses = 0;
int finishedHeldCloses = 0;
bool holdingOpens = false;
int heldOpens = 0;
int finishedHeldOpens = 0;

template <typename Function>
Function Real(const char* name) {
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

void HoldCloses() {
    std::lock_guard lock(mutex);
    holding = true;
    heldCloses = 0;
    finishedHeldCloses = 0;
}

void ReleaseCloses() {
    std::lock_guard lock(mutex);
    holding = false;
    changed.notify_all();
}

bool WaitForHeldCloses(int count, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, limit, [&] { return heldCloses >= count; });
}

bool WaitForFinishedHeldCloses(int count, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, limit, [&] { return finishedHeldCloses >= count; });
}

void HoldOpens() {
    std::lock_guard lock(mutex);
    holdingOpens = true;
    heldOpens = 0;
    finishedHeldOpens = 0;
}

void ReleaseOpens() {
    std::lock_guard lock(mutex);
    holdingOpens = false;
    changed.notify_all();
}

bool WaitForHeldOpens(int count, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, limit, [&] { return heldOpens >= count; });
}

bool WaitForFinishedHeldOpens(int count, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, limit, [&] { return finishedHeldOpens >= count; });
}

}  // namespace jackfaults

using namespace jackfaults;

// Seen by the driver library only when exported from the program.
#define QUOM_TEST_EXPORT __attribute__((visibility("default")))

extern "C" QUOM_TEST_EXPORT jack_client_t* jack_client_open(const char* name, jack_options_t options,
                                                             jack_status_t* status, ...) {
    using Open = jack_client_t* (*)(const char*, jack_options_t, jack_status_t*, ...);
    static const auto real = Real<Open>("jack_client_open");
    bool held = false;
    {
        std::unique_lock lock(mutex);
        if (holdingOpens) {
            held = true;
            ++heldOpens;
            changed.notify_all();
            changed.wait(lock, [] { return !holdingOpens; });
        }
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
    if ((options & JackServerName) != 0) {
        va_list rest;
        va_start(rest, status);
        const char* server = va_arg(rest, const char*);
        va_end(rest);
        client = real(name, options, status, server);
    } else {
        client = real(name, options, status);
    }
    if (held) {
        std::lock_guard lock(mutex);
        ++finishedHeldOpens;
        changed.notify_all();
    }
    return client;
}

extern "C" QUOM_TEST_EXPORT int jack_client_close(jack_client_t* client) {
    using Close = int (*)(jack_client_t*);
    static const auto real = Real<Close>("jack_client_close");
    bool held = false;
    {
        std::unique_lock lock(mutex);
        if (holding) {
            held = true;
            ++heldCloses;
            changed.notify_all();
            changed.wait(lock, [] { return !holding; });
        }
    }
    const int result = real(client);
    if (held) {
        std::lock_guard lock(mutex);
        ++finishedHeldCloses;
        changed.notify_all();
    }
    return result;
}

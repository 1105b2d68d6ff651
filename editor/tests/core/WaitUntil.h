// Waiting on an event of another thread with a generous bound, for the
// tests without an event loop.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

// Whether done() came true before the bound ran out.
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::seconds bound = std::chrono::seconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Values the player hands to the main frame, which takes them on its own
// timer: -1 in a tempo or volume field means nothing new.
#pragma once

#include <atomic>

struct CPlayerPosts {
    std::atomic<int> volume{-1};  // the master's Volume / 16, 0..1024
    std::atomic<int> bpm{-1};
    std::atomic<int> tpb{-1};
    // Largest absolute samples since the main frame last took them.
    std::atomic<int> peakLeft{0};
    std::atomic<int> peakRight{0};

    // The main frame reads and clears each field in one step.
    static int Take(std::atomic<int>& field, int empty) { return field.exchange(empty, std::memory_order_relaxed); }
};

// Tells a value the player applied from one the user set a moment ago.
//
// The player posts what it applied at its tick, some time after an edit;
// meanwhile the user may have set newer values. A posted value equal to the
// latest edit confirms it; one equal to an older edit not yet confirmed is a
// stale echo; anything else came from elsewhere (a pattern row, a song
// file) and is news.
#pragma once

#include <algorithm>
#include <array>

class CEchoFilter {
public:
    explicit CEchoFilter(int initial) : known(initial) {}

    int Known() const { return known; }
    void Edited(int value)
    {
        if (count == static_cast<int>(recent.size())) {
            std::rotate(recent.begin(), recent.begin() + 1, recent.end());
            --count;
        }
        recent[static_cast<size_t>(count++)] = value;
        known = value;
    }
    // True when the posted value is news; it is then the known value.
    bool Posted(int value)
    {
        if (value == known) {
            count = 0;
            return false;
        }
        if (std::find(recent.begin(), recent.begin() + count, value) != recent.begin() + count)
            return false;
        count = 0;
        known = value;
        return true;
    }
    // A value learned without an edit (a new song): no echo to wait for.
    void Reset(int value)
    {
        count = 0;
        known = value;
    }

private:
    int known;
    std::array<int, 16> recent{};
    int count = 0;
};

// Holds the song lock for a scope when it was obtained; a change that finds
// it not held leaves the song as it was.
#pragma once

#include "graph/SongGraph.h"

class CSongGraphLockHold {
public:
    explicit CSongGraphLockHold(CSongGraph& song) : song(song), held(song.Lock()) {}
    ~CSongGraphLockHold()
    {
        if (held)
            song.Unlock();
    }
    CSongGraphLockHold(const CSongGraphLockHold&) = delete;
    CSongGraphLockHold& operator=(const CSongGraphLockHold&) = delete;
    explicit operator bool() const { return held; }

private:
    CSongGraph& song;
    bool held;
};

// A song lock for tests: counts how deep it is held and can refuse, as the
// real one does on a time-out.
#pragma once

#include "graph/SongLock.h"

struct FakeSongLock final : ISongLock {
    bool Lock() override {
        if (refuse)
            return false;
        ++depth;
        ++taken;
        return true;
    }
    void Unlock() override { --depth; }

    bool refuse = false;
    int depth = 0;
    int taken = 0;
};

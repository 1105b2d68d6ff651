#include "player/PlayerLock.h"

#include "graph/SongGraph.h"

bool CSongGraphPlayerLock::Acquire(std::chrono::milliseconds /*timeout*/) { return song.LockForPlayer(); }

void CSongGraphPlayerLock::Release() { song.Unlock(); }

/*
 * Forwards the player's lock calls to the song graph's timed lock.
 */
#include "player/PlayerLock.h"

#include "graph/SongGraph.h"

bool CSongGraphPlayerLock::Acquire(std::chrono::milliseconds timeout) { return song.TryLockFor(timeout); }

void CSongGraphPlayerLock::Release() { song.Unlock(); }

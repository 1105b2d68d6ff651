// How the player takes the song lock for one callback.
#pragma once

#include <chrono>

class CSongGraph;

class IPlayerLock {
public:
    virtual ~IPlayerLock() = default;
    // False when the lock could not be had within the time-out.
    virtual bool Acquire(std::chrono::milliseconds timeout) = 0;
    virtual void Release() = 0;
    // True when a time-out already told the user itself.
    virtual bool ToldOnTimeout() const { return false; }
};

// The song graph's lock, held for one callback with the player's time-out;
// the player itself tells the user of a time-out.
class CSongGraphPlayerLock final : public IPlayerLock {
public:
    explicit CSongGraphPlayerLock(CSongGraph& song) : song(song) {}
    bool Acquire(std::chrono::milliseconds timeout) override;
    void Release() override;

private:
    CSongGraph& song;
};

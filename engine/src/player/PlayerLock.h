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

// The song graph's own player lock. It waits its fixed 4000 ms and posts the
// time-out message itself, so the player posts none of its own.
class CSongGraphPlayerLock final : public IPlayerLock {
public:
    explicit CSongGraphPlayerLock(CSongGraph& song) : song(song) {}
    bool Acquire(std::chrono::milliseconds timeout) override;
    void Release() override;
    bool ToldOnTimeout() const override { return true; }

private:
    CSongGraph& song;
};

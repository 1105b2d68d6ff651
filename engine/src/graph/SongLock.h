// The song lock as the editor side, the wave table and the event timer see
// it, and the one holder that takes it for a scope.
//
// The song provides it; every change that the player could observe (a
// machine, a connection, a pattern or a wave made, freed or moved) happens
// while it is held. Lock() may fail (a time-out): the change is then not made.
#pragma once

class ISongLock {
public:
    virtual bool Lock() = 0;
    virtual void Unlock() = 0;

protected:
    ~ISongLock() = default;
};

// Holds the lock for a scope when it was obtained; a change that finds it
// not held leaves the song as it was.
class CSongLockHold {
public:
    explicit CSongLockHold(ISongLock& lock) : lock(lock), held(lock.Lock()) {}
    ~CSongLockHold()
    {
        if (held)
            lock.Unlock();
    }
    CSongLockHold(const CSongLockHold&) = delete;
    CSongLockHold& operator=(const CSongLockHold&) = delete;

    explicit operator bool() const { return held; }

private:
    ISongLock& lock;
    bool held;
};

// The song lock as the wave table sees it.
//
// The song provides it; every change that the player could observe (a wave,
// a layer or a sample buffer made, freed or moved) happens while it is held.
// Lock() may fail (a time-out): the change is then not made.
#pragma once

class ISongLock {
public:
    virtual bool Lock() = 0;
    virtual void Unlock() = 0;

protected:
    ~ISongLock() = default;
};

// Holds the lock for a scope when it was obtained.
class CSongLockHold {
public:
    explicit CSongLockHold(ISongLock& lock) : m_lock(lock), m_held(lock.Lock()) {}
    ~CSongLockHold() {
        if (m_held)
            m_lock.Unlock();
    }
    CSongLockHold(const CSongLockHold&) = delete;
    CSongLockHold& operator=(const CSongLockHold&) = delete;

    bool Held() const { return m_held; }

private:
    ISongLock& m_lock;
    bool m_held;
};

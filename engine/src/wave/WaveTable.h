// The song's 200 wave slots. Slot i holds wave number i + 1 or nothing;
// wave number 0 means "no wave".
//
// Waves are made outside the table and put into a slot under the song
// lock; a wave taken out is freed after the lock is given back.
#pragma once

#include "graph/SongLock.h"
#include "wave/Wave.h"
#include "wave/WaveLimits.h"
#include "wave/WaveTableEvents.h"

#include <array>
#include <memory>

class CWaveTable {
public:
    static constexpr int SlotCount = wavelimits::SlotCount;

    explicit CWaveTable(ISongLock& lock);
    ~CWaveTable();  // frees every wave
    CWaveTable(const CWaveTable&) = delete;
    CWaveTable& operator=(const CWaveTable&) = delete;

    void SetEvents(CWaveTableEvents* events);

    // The wave of a slot; nullptr for an empty slot or one outside 0..199.
    CWave* Wave(int slot) const;
    // The lowest empty slot, -1 when all are used.
    int FindFreeSlot() const;

    // A new wave for this table (not yet in a slot); nullptr without memory.
    std::unique_ptr<CWave> NewWave();
    // Puts a wave into a slot, freeing the one it held.
    bool PutWave(int slot, std::unique_ptr<CWave> wave);

    // A new wave of one silent layer of count samples at C-4 in a slot,
    // named name (also its file name), replacing the slot's wave. False for
    // a slot outside 0..199, a negative or too large count, a lack of
    // memory or of the lock; the slot then keeps what it held.
    bool AllocWave(int slot, int count, const char* name);
    bool ClearSlot(int slot);
    bool ClearAll();

    ISongLock& Lock() const { return m_lock; }

private:
    CWaveTableEvents& Events() const;

    ISongLock& m_lock;
    CWaveTableEvents* m_events = nullptr;
    std::array<std::unique_ptr<CWave>, SlotCount> m_slots;
};

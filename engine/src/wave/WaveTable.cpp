/*
 * Holds the song's waves in a fixed slot array and changes a slot only by swapping owners under
 * the song lock. The event receiver hears WaveReleasing inside the hold, the displaced wave is
 * destroyed after it, and WaveEntryChanged follows. Waves are fully built before they reach a
 * slot, so a failure leaves the slot as it was.
 */
#include "wave/WaveTable.h"

#include <new>
#include <utility>

namespace {

CWaveTableEvents& NoEvents() {
    // A shared receiver that does nothing, so Events() never yields null, whether SetEvents was
    // never called or was called with nullptr.
    static struct : CWaveTableEvents {
    } none;
    return none;
}

bool IsSlot(int slot) { return slot >= 0 && slot < CWaveTable::SlotCount; }

}  // namespace

CWaveTable::CWaveTable(ISongLock& lock) : m_lock(lock) {}

CWaveTable::~CWaveTable() = default;

void CWaveTable::SetEvents(CWaveTableEvents* events) { m_events = events; }

CWaveTableEvents& CWaveTable::Events() const { return m_events != nullptr ? *m_events : NoEvents(); }

CWave* CWaveTable::Wave(int slot) const { return IsSlot(slot) ? m_slots[static_cast<size_t>(slot)].get() : nullptr; }

int CWaveTable::FindFreeSlot() const {
    for (int slot = 0; slot < SlotCount; ++slot)
        if (m_slots[static_cast<size_t>(slot)] == nullptr)
            return slot;
    return -1;
}

std::unique_ptr<CWave> CWaveTable::NewWave() {
    try {
        return std::make_unique<CWave>(m_lock);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool CWaveTable::PutWave(int slot, std::unique_ptr<CWave> wave) {
    if (!IsSlot(slot))
        return false;
    std::unique_ptr<CWave> old;
    {
        CSongLockHold hold(m_lock);
        if (!hold)
            return false;
        auto& held = m_slots[static_cast<size_t>(slot)];
        if (held != nullptr)
            Events().WaveReleasing(*held);
        old = std::exchange(held, std::move(wave));
    }
    // The old wave is freed before the notice, so no replaced wave is still alive when a receiver
    // hears of the change.
    old.reset();
    Events().WaveEntryChanged(slot);
    return true;
}

bool CWaveTable::AllocWave(int slot, int count, const char* name) {
    if (!IsSlot(slot) || count < 0)
        return false;
    std::unique_ptr<CWave> wave = NewWave();
    if (wave == nullptr || !wave->AddLayer(wavelimits::RootNoteC4, count))
        return false;
    try {
        wave->name = name != nullptr ? name : "";
        wave->fileName = wave->name;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return PutWave(slot, std::move(wave));
}

bool CWaveTable::ClearSlot(int slot) {
    if (!IsSlot(slot))
        return false;
    // An empty slot succeeds without taking the lock or sending an event.
    if (m_slots[static_cast<size_t>(slot)] == nullptr)
        return true;
    return PutWave(slot, nullptr);
}

bool CWaveTable::ClearAll() {
    std::array<std::unique_ptr<CWave>, SlotCount> old;
    {
        CSongLockHold hold(m_lock);
        if (!hold)
            return false;
        for (auto& held : m_slots)
            if (held != nullptr)
                Events().WaveReleasing(*held);
        // One swap empties every slot under a single hold. Afterwards, only the slots that held a
        // wave get a notice.
        old.swap(m_slots);
    }
    for (int slot = 0; slot < SlotCount; ++slot) {
        if (old[static_cast<size_t>(slot)] != nullptr) {
            old[static_cast<size_t>(slot)].reset();
            Events().WaveEntryChanged(slot);
        }
    }
    return true;
}

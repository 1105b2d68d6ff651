// Machine events: a machine queues a datum with a due time on the audio
// driver's play clock, and a thread of our own hands it back to the
// machine's plug-in (OnEvent) every 5 ms once the play position has reached
// the due time.
//
// Locks. The queue has its own mutex, a leaf: nothing is called while it is
// held. A delivery takes the song lock first (when one is set), so the
// player and machine removal never run under a plug-in's OnEvent, and the
// order is always song lock, then queue. OnEvent may queue again and may
// lock the song (the song lock nests); what it queues waits for the next
// timer call.
#pragma once

#include "events/DriverPositions.h"
#include "graph/SongLock.h"

#include <platform/PeriodicThread.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class CEditorNotify;
class CHostMachine;

struct TimedEvent {
    CHostMachine* machine;
    uint32_t due;    // play position in samples
    uint32_t data;
    uint16_t prev;   // node indexes, NoTimedEvent at the ends
    uint16_t next;
};

inline constexpr uint16_t NoTimedEvent = 0xFFFF;

inline constexpr const char* CantStartTimerText = "Can't start timer";

class CEventTimer {
public:
    static constexpr int Capacity = 16;
    static constexpr int PeriodMs = 5;

    // The clock paces the thread (null: the monotonic clock); notify hears
    // why the thread did not start (null: nobody).
    explicit CEventTimer(platform::Clock* clock = nullptr, CEditorNotify* notify = nullptr);
    ~CEventTimer();  // stops the thread
    CEventTimer(const CEventTimer&) = delete;
    CEventTimer& operator=(const CEventTimer&) = delete;

    // Where the play position comes from (none: 0) and the lock deliveries
    // run under (none: no lock). Both must outlive the timer's use of them.
    void SetDriverPositions(IDriverPositions* positions);
    void SetSongLock(ISongLock* lock);

    // Starts the 5 ms thread; when no thread can be made the user is told
    // "Can't start timer" and queued events are never delivered.
    bool Start();
    void Stop();
    bool IsRunning() const { return thread.IsRunning(); }

    // Appends an event (first in, first out; not sorted by due time).
    // False when all 16 are pending or there is no machine.
    bool AddTimedEvent(uint32_t due, CHostMachine* machine, uint32_t data);
    // Forgets every event of a machine that is going away. Once it returns
    // no OnEvent of the machine runs or will run. The song calls it before
    // the plug-in object is deleted.
    void DropEventsFor(const CHostMachine* machine);

    // One timer call: delivers the head event when it is due, and the events
    // right behind it that have exactly the same due time. Runs on the
    // timer's thread (tests call it directly while the thread is stopped).
    void EventTimerProc();

    int PendingCount() const { return pendingCount.load(std::memory_order_acquire); }

private:
    struct Delivery {
        CHostMachine* machine;
        uint32_t data;
    };

    uint32_t PlayPosition() const;
    void Unlink(uint16_t node);
    void Free(uint16_t node);
    // Moves the due group from the queue into the batch; under the mutex.
    void TakeDueGroup(uint32_t play);
    void DeliverBatch();

    std::atomic<IDriverPositions*> positions{nullptr};
    std::atomic<ISongLock*> songLock{nullptr};

    mutable std::mutex mutex;   // guards everything below
    std::condition_variable deliveryEnded;
    std::array<TimedEvent, Capacity> nodes{};
    uint16_t head = NoTimedEvent;
    uint16_t tail = NoTimedEvent;
    uint16_t freeHead = NoTimedEvent;
    std::atomic<int> pendingCount{0};
    // The events being handed out by the current timer call.
    std::array<Delivery, Capacity> batch{};
    int batchSize = 0;
    const CHostMachine* delivering = nullptr;
    std::thread::id deliveringThread{};

    CEditorNotify* notify;
    platform::PeriodicThread thread;
};

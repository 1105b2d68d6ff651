/*
 * Up to 16 events live in a fixed node array, linked by index into two doubly linked lists: the
 * pending queue (head to tail) and the free list, so queueing never allocates. Each timer call
 * checks the head against the driver's play position, takes the song lock, moves the head's
 * equal-due group into the batch and delivers it. The queue mutex is released around each OnEvent.
 * DropEventsFor unlinks a machine's queued events, nulls its batched ones and waits on
 * deliveryEnded while another thread delivers to it.
 */
#include "events/EventTimer.h"

#include "graph/CurrentMachine.h"
#include "hostmachine/HostMachine.h"
#include "notify/EditorNotify.h"

#include <string>

namespace {

// Reached when the due time is not ahead of the play position, counted
// across the wrap of the 32-bit clock.
bool IsDue(uint32_t due, uint32_t play) { return static_cast<int32_t>(due - play) < 1; }

}  // namespace

CEventTimer::CEventTimer(platform::Clock* clock, CEditorNotify* tell) : notify(tell), thread(clock)
{
    for (int i = 0; i < Capacity; ++i) {
        // Every node starts free, linked 0 to 15 in index order with NoTimedEvent at both ends.
        nodes[i].prev = i == 0 ? NoTimedEvent : static_cast<uint16_t>(i - 1);
        nodes[i].next = i == Capacity - 1 ? NoTimedEvent : static_cast<uint16_t>(i + 1);
    }
    freeHead = 0;
}

CEventTimer::~CEventTimer() { Stop(); }

void CEventTimer::SetDriverPositions(IDriverPositions* driver) { positions.store(driver, std::memory_order_release); }

void CEventTimer::SetSongLock(ISongLock* lock) { songLock.store(lock, std::memory_order_release); }

bool CEventTimer::Start()
{
    if (thread.IsRunning())
        return true;
    std::string error;
    if (thread.Start(PeriodMs, [this] { EventTimerProc(); }, error))
        return true;
    PostTo(notify, CantStartTimerText, "Quom");
    return false;
}

void CEventTimer::Stop() { thread.Stop(); }

uint32_t CEventTimer::PlayPosition() const
{
    IDriverPositions* driver = positions.load(std::memory_order_acquire);
    return driver ? static_cast<uint32_t>(driver->PlayPosition()) : 0u;
}

bool CEventTimer::AddTimedEvent(uint32_t due, CHostMachine* machine, uint32_t data)
{
    if (!machine)
        return false;
    std::lock_guard hold(mutex);
    // All 16 nodes are pending: the event is refused and nothing older is dropped.
    if (freeHead == NoTimedEvent)
        return false;
    uint16_t node = freeHead;
    freeHead = nodes[node].next;
    if (freeHead != NoTimedEvent)
        nodes[freeHead].prev = NoTimedEvent;
    nodes[node] = TimedEvent{machine, due, data, tail, NoTimedEvent};
    if (tail != NoTimedEvent)
        nodes[tail].next = node;
    else
        head = node;
    tail = node;
    // The count rises only once the node is linked, since EventTimerProc reads it without the
    // mutex to skip empty calls.
    pendingCount.fetch_add(1, std::memory_order_release);
    return true;
}

void CEventTimer::Unlink(uint16_t node)
{
    TimedEvent& event = nodes[node];
    if (event.prev != NoTimedEvent)
        nodes[event.prev].next = event.next;
    else
        head = event.next;
    if (event.next != NoTimedEvent)
        nodes[event.next].prev = event.prev;
    else
        tail = event.prev;
    pendingCount.fetch_sub(1, std::memory_order_release);
}

void CEventTimer::Free(uint16_t node)
{
    // The freed node becomes the new free head with its machine cleared, and its old successor is
    // pointed back at it.
    nodes[node] = TimedEvent{nullptr, 0, 0, NoTimedEvent, freeHead};
    if (freeHead != NoTimedEvent)
        nodes[freeHead].prev = node;
    freeHead = node;
}

void CEventTimer::DropEventsFor(const CHostMachine* machine)
{
    std::unique_lock hold(mutex);
    for (uint16_t node = head; node != NoTimedEvent;) {
        // next is read first because Unlink and Free rewrite this node's links.
        uint16_t next = nodes[node].next;
        if (nodes[node].machine == machine) {
            Unlink(node);
            Free(node);
        }
        node = next;
    }
    // Events already taken but not yet delivered are nulled in place, so DeliverBatch skips them.
    for (int i = 0; i < batchSize; ++i) {
        if (batch[i].machine == machine)
            batch[i].machine = nullptr;
    }
    // A delivery to the machine in progress on another thread finishes
    // first; on the timer's own thread it is the caller.
    if (deliveringThread != std::this_thread::get_id())
        deliveryEnded.wait(hold, [&] { return delivering != machine; });
}

void CEventTimer::TakeDueGroup(uint32_t play)
{
    batchSize = 0;
    // Only the head is compared: an earlier-due event queued behind a later head waits for that
    // head.
    if (head == NoTimedEvent || !IsDue(nodes[head].due, play))
        return;
    uint32_t due = nodes[head].due;
    // Example: with dues 100, 100, 90 and play 110, both 100s are delivered now; the 90 waits for
    // the next call although it is due.
    while (head != NoTimedEvent && nodes[head].due == due) {
        uint16_t node = head;
        batch[batchSize++] = Delivery{nodes[node].machine, nodes[node].data};
        Unlink(node);
        Free(node);
    }
}

void CEventTimer::DeliverBatch()
{
    std::unique_lock hold(mutex);
    for (int i = 0; i < batchSize; ++i) {
        CHostMachine* machine = batch[i].machine;
        if (!machine)
            continue;  // dropped since it was taken
        CMachinePlugin* plugin = machine->GetPlugin();
        if (!plugin)
            continue;
        // Set before the mutex drops, so DropEventsFor on another thread knows to wait, and on
        // this thread knows not to.
        delivering = machine;
        deliveringThread = std::this_thread::get_id();
        hold.unlock();
        // Restoring the previous machine keeps an outer caller's current machine, and events that
        // OnEvent queues go to this machine.
        CHostMachine* previous = GetCurrentMachine();
        SetCurrentMachine(machine);
        plugin->OnEvent(batch[i].data);
        SetCurrentMachine(previous);
        hold.lock();
        delivering = nullptr;
        deliveringThread = std::thread::id();
        deliveryEnded.notify_all();
    }
    batchSize = 0;
}

void CEventTimer::EventTimerProc()
{
    if (pendingCount.load(std::memory_order_acquire) == 0)
        return;
    uint32_t play = PlayPosition();
    {
        std::lock_guard hold(mutex);
        if (head == NoTimedEvent || !IsDue(nodes[head].due, play))
            return;
    }
    // Something is due: the song lock first, then the queue once more (a
    // machine may have gone meanwhile).
    ISongLock* lock = songLock.load(std::memory_order_acquire);
    if (lock && !lock->Lock())
        return;  // tried again at the next call
    {
        std::lock_guard hold(mutex);
        TakeDueGroup(play);
    }
    DeliverBatch();
    if (lock)
        lock->Unlock();
}

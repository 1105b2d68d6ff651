/*
 * Implements the song's timed, re-entrant lock, the loop check over the machine graph, and the
 * solo and analysis state the player reads. The lock is a mutex-guarded flag plus a queue of
 * waiters, each waiting on its own condition. Unlock either frees the lock and wakes the first
 * waiter, or hands the lock over when that waiter has already been overtaken once. The solo and
 * analysed machines are atomics, which ForgetMachine clears when their machine goes.
 */
#include "graph/SongGraph.h"

#include "hostmachine/HostMachine.h"
#include "player/Playback.h"

namespace {

constexpr int MaxVisits = 100;

// Depth-first walk back through the inputs, counting every arrival. A loop keeps returning to its
// machines until one passes MaxVisits, so the walk fails on that machine's 102nd arrival.
bool Visit(CHostMachine* machine)
{
    if (machine->visitCount > MaxVisits)
        return false;
    ++machine->visitCount;
    for (auto it = machine->FirstInput(); it != machine->InputsEnd(); ++it) {
        if (!Visit((*it)->source))
            return false;
    }
    return true;
}

}  // namespace

CSongGraph::CSongGraph(const CSongServices& lent) : services(lent)
{
    // A song given no playback state owns one and points its services at it, so GetPlayback has a
    // target.
    if (!services.playback) {
        ownPlayback = std::make_unique<CPlayback>();
        services.playback = ownPlayback.get();
    }
}

CSongGraph::~CSongGraph() = default;

bool CSongGraph::Lock()
{
    return LockWithin(std::chrono::milliseconds(2000), "Mutex lock timeout in editor thread");
}

bool CSongGraph::LockForPlayer()
{
    return LockWithin(std::chrono::milliseconds(4000), "Mutex lock timeout in player thread");
}

bool CSongGraph::LockWithin(std::chrono::milliseconds timeout, const char* timeoutText)
{
    if (HeldByThisThread()) {
        // A nested lock on the owning thread only raises the depth, and Unlock undoes it one level
        // at a time.
        ++depth;
        return true;
    }
    {
        std::unique_lock hold(gate);
        if (locked) {
            Waiter me;
            // Records the hold in progress; Unlock hands the lock over once a later hold has been
            // taken.
            me.queuedDuring = holds;
            (lastWaiter ? lastWaiter->next : firstWaiter) = &me;
            lastWaiter = &me;
            // Handed over, or free with this waiter first in the queue.
            const bool turn =
                me.wake.wait_for(hold, timeout, [&] { return me.granted || (!locked && firstWaiter == &me); });
            // A waiter that was not handed the lock removes itself, whether it got its turn or
            // timed out; Unlock already removed a granted one.
            if (!me.granted)
                Leave(me);
            if (!turn) {
                hold.unlock();
                if (timeoutText != nullptr)
                    Notify().PostMessage(timeoutText, "Quom");
                return false;
            }
        }
        // A lock handed over stayed locked all along.
        locked = true;
        ++holds;
    }
    owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    // Depth restarts at 0 for each first-level hold.
    depth = 0;
    return true;
}

void CSongGraph::Leave(Waiter& waiter)
{
    Waiter* before = nullptr;
    for (Waiter* w = firstWaiter; w != &waiter; w = w->next)
        before = w;
    (before ? before->next : firstWaiter) = waiter.next;
    if (lastWaiter == &waiter)
        lastWaiter = before;
}

void CSongGraph::Unlock()
{
    if (!HeldByThisThread())
        return;
    if (depth > 0) {
        --depth;
        return;
    }
    owner.store(std::thread::id(), std::memory_order_relaxed);
    // Waiters are woken while the gate is held: once one runs it may return,
    // and its entry goes with it.
    std::lock_guard hold(gate);
    Waiter* first = firstWaiter;
    // Example: a waiter queues during hold 5. The owner unlocks, then locks again before the
    // waiter runs and takes hold 6. At the next unlock, 5 differs from 6, so the lock passes
    // straight to the waiter.
    if (first != nullptr && first->queuedDuring != holds) {
        // It was overtaken once already: the lock is its own now.
        Leave(*first);
        first->granted = true;
        first->wake.notify_one();
        return;
    }
    locked = false;
    if (first != nullptr)
        first->wake.notify_one();
}

bool CSongGraph::HeldByThisThread() const
{
    return owner.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

bool CSongGraph::CheckGraph()
{
    if (machines.empty())
        return true;
    // Counts are reset before each check, since Visit leaves them raised.
    for (CHostMachine* machine : machines)
        machine->visitCount = 0;
    return Visit(machines.front());
}

int CSongGraph::GetMachineIndex(const CHostMachine* machine) const
{
    for (size_t i = 0; i < machines.size(); ++i) {
        if (machines[i] == machine)
            return static_cast<int>(i);
    }
    return 0xFFFF;
}

bool CSongGraph::SetSoloMachine(CHostMachine* machine)
{
    if (machine && machine->GetType() != MachineKindGenerator)
        return false;
    soloMachine.store(machine, std::memory_order_release);
    return true;
}

void CSongGraph::SetAnalysedMachine(CHostMachine* machine, CAnalysisSink* sink)
{
    analysisSink.store(sink, std::memory_order_release);
    // The sink is stored before the machine, so a reader that sees the new machine through an
    // acquire load also sees its sink.
    analysedMachine.store(machine, std::memory_order_release);
}

void CSongGraph::FeedAnalysis(const CHostMachine* machine, const float* samples, int n)
{
    // The stamp starts at ~0u so that it does not match the counter's starting value.
    if (machine != GetAnalysedMachine() || analysisFedStamp == workCounter)
        return;
    // A machine with several consumers is fed once per block, not once each.
    analysisFedStamp = workCounter;
    if (CAnalysisSink* sink = analysisSink.load(std::memory_order_acquire))
        sink->Feed(samples, n);
}

void CSongGraph::ForgetMachine(const CHostMachine* machine)
{
    CHostMachine* expected = const_cast<CHostMachine*>(machine);
    // Each slot is cleared only if it still holds this machine. The expected value is reset
    // between the two exchanges because a failed exchange overwrites it.
    soloMachine.compare_exchange_strong(expected, nullptr);
    expected = const_cast<CHostMachine*>(machine);
    analysedMachine.compare_exchange_strong(expected, nullptr);
}

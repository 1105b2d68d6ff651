// The one road by which views learn what changed in the song.
//
// Changes made on the user-interface thread are published and delivered to
// every subscriber on that thread, in the order they were made. The audio,
// MIDI and timer threads post theirs into a preallocated lock-free queue and
// raise a wake signal (one write to an event descriptor: no lock, no
// allocation, never waits); the user-interface thread drains the queue when
// the signal fires and on its timer. A queue that ran full is told as one
// Resync change.
//
// A change published while another is being delivered (a view that edits
// in answer to a change) is delivered right after it; only MachineRemoving
// and ColumnsRemoving go out at once, since what they name is gone when the
// publishing call returns.
#pragma once

#include "core/session/BoundedQueue.h"
#include "core/session/SongChange.h"

#include <platform/WakeSignal.h>

#include <atomic>
#include <deque>
#include <functional>
#include <vector>

class CChangeStream {
public:
    using Listener = std::function<void(const SongChange&)>;
    static constexpr size_t QueueCapacity = 4096;

    CChangeStream();
    CChangeStream(const CChangeStream&) = delete;
    CChangeStream& operator=(const CChangeStream&) = delete;

    // User-interface thread. The id ends the subscription; a listener
    // removed while changes are delivered hears nothing more.
    int Subscribe(Listener listener);
    void Unsubscribe(int id);

    // User-interface thread: delivered now, or right after the change that
    // is being delivered.
    void Publish(const SongChange& change);
    // Any thread, the audio thread included: never locks, allocates or waits.
    void Post(const SongChange& change) noexcept;
    // User-interface thread: delivers what other threads posted.
    void Drain();

    // What the user-interface thread watches to drain in time.
    platform::WakeSignal& Wake() { return wake; }
    int DeliveredCount() const { return delivered; }

private:
    void DeliverPending();
    void DeliverOne(const SongChange& change);

    struct Subscriber {
        int id;
        Listener listener;
    };
    std::vector<Subscriber> subscribers;
    int nextId = 1;
    std::deque<SongChange> pending;
    bool delivering = false;
    int delivered = 0;

    CBoundedQueue<SongChange> queue{QueueCapacity};
    std::atomic<bool> overflowed{false};
    std::atomic<bool> wakeRaised{false};
    platform::WakeSignal wake;
};

// Shorthands for publishing.
inline SongChange MachineChange(ChangeKind kind, const CHostMachine* machine)
{
    SongChange change;
    change.kind = kind;
    change.machine = machine;
    return change;
}
inline SongChange ValueChange(ChangeKind kind, int a, int b = 0, int c = 0, int d = 0)
{
    SongChange change;
    change.kind = kind;
    change.a = a;
    change.b = b;
    change.c = c;
    change.d = d;
    return change;
}

#include "core/session/ChangeStream.h"

#include <algorithm>

CChangeStream::CChangeStream() = default;

int CChangeStream::Subscribe(Listener listener)
{
    int id = nextId++;
    subscribers.push_back({id, std::move(listener)});
    return id;
}

void CChangeStream::Unsubscribe(int id)
{
    for (Subscriber& subscriber : subscribers) {
        if (subscriber.id == id)
            subscriber.listener = nullptr;
    }
    // During a delivery the emptied entry is removed afterwards, so the loop
    // over the list is not disturbed.
    if (!delivering)
        std::erase_if(subscribers, [](const Subscriber& s) { return !s.listener; });
}

void CChangeStream::Publish(const SongChange& change)
{
    if (change.kind == ChangeKind::MachineRemoving || change.kind == ChangeKind::ColumnsRemoving) {
        bool wasDelivering = delivering;
        delivering = true;
        DeliverOne(change);
        delivering = wasDelivering;
        if (!delivering)
            std::erase_if(subscribers, [](const Subscriber& s) { return !s.listener; });
        return;
    }
    pending.push_back(change);
    DeliverPending();
}

void CChangeStream::Post(const SongChange& change) noexcept
{
    if (!queue.Push(change))
        overflowed.store(true, std::memory_order_release);
    // One raise until the next drain: a burst costs one write.
    if (!wakeRaised.exchange(true, std::memory_order_acq_rel))
        wake.Raise();
}

void CChangeStream::Drain()
{
    wakeRaised.store(false, std::memory_order_release);
    wake.Clear();
    if (overflowed.exchange(false, std::memory_order_acq_rel))
        pending.push_back(SongChange{});
    SongChange change;
    // Only what is there now: a thread that keeps posting cannot hold the
    // user-interface thread here.
    for (size_t n = queue.Capacity(); n > 0 && queue.Pop(change); --n)
        pending.push_back(change);
    DeliverPending();
}

void CChangeStream::DeliverPending()
{
    if (delivering)
        return;
    delivering = true;
    while (!pending.empty()) {
        SongChange change = pending.front();
        pending.pop_front();
        DeliverOne(change);
    }
    delivering = false;
    std::erase_if(subscribers, [](const Subscriber& s) { return !s.listener; });
}

void CChangeStream::DeliverOne(const SongChange& change)
{
    ++delivered;
    // By index: a listener may subscribe another one while it runs.
    for (size_t i = 0; i < subscribers.size(); ++i) {
        if (subscribers[i].listener) {
            Listener listener = subscribers[i].listener;
            listener(change);
        }
    }
}

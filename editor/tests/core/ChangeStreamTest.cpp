// The change stream: order and completeness on the user-interface thread,
// changes posted by other threads, the at-once removal changes, the wake
// signal and a queue that runs full.
#include "core/session/ChangeStream.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Each change carries its number in field a, so a listener can record the order in which changes
// reach it.
SongChange Numbered(int n) { return ValueChange(ChangeKind::PlayPosition, n); }

// Publish called during a delivery queues the new change behind the one being delivered.
// MachineRemoving is delivered at once, ahead of the queue. So the inner 2 and 3 come after 99,
// and all of them come before 4, which the test publishes only after the first Publish has
// returned.
TEST(ChangeStream, ChangesPublishedWhileDeliveringFollowTheOneBeingDelivered)
{
    CChangeStream stream;
    std::vector<int> seen;
    // The listener publishes only when it sees 1, so the changes it publishes cannot set off
    // further publishing.
    int id = stream.Subscribe([&](const SongChange& change) {
        seen.push_back(change.a);
        if (change.a == 1) {
            stream.Publish(Numbered(2));
            stream.Publish(Numbered(3));
            // Removal is told at once, ahead of what is waiting.
            stream.Publish(ValueChange(ChangeKind::MachineRemoving, 99));
        }
    });
    stream.Publish(Numbered(1));
    stream.Publish(Numbered(4));
    EXPECT_EQ(seen, (std::vector<int>{1, 99, 2, 3, 4}));
    stream.Unsubscribe(id);
}

// The first listener removes the second listener during the first delivery, before the second
// listener's turn, so the second listener never runs. On the second Publish, the first listener
// unsubscribes an id that is already gone, and that call changes nothing.
TEST(ChangeStream, AListenerRemovedDuringADeliveryHearsNothingMore)
{
    CChangeStream stream;
    int second = 0;
    int firstCalls = 0;
    int secondId = 0;
    int firstId = stream.Subscribe([&](const SongChange&) {
        ++firstCalls;
        stream.Unsubscribe(secondId);
    });
    secondId = stream.Subscribe([&](const SongChange&) { ++second; });
    stream.Publish(Numbered(1));
    stream.Publish(Numbered(2));
    EXPECT_EQ(firstCalls, 2);
    EXPECT_EQ(second, 0);
    stream.Unsubscribe(firstId);
}

// Four threads post 900 changes each, 3600 in all, which stays under a capacity of 4096, so no
// Resync appears. Field b names the posting thread. Only the order within each thread is checked,
// not how the threads interleave.
TEST(ChangeStream, PostsFromOtherThreadsArriveCompleteAndInTheirOrder)
{
    CChangeStream stream;
    constexpr int Threads = 4;
    constexpr int PerThread = 900;  // all fit: 3600 < 4096
    std::vector<std::vector<int>> seen(Threads);
    stream.Subscribe([&](const SongChange& change) {
        if (change.kind == ChangeKind::PlayPosition)
            seen[static_cast<size_t>(change.b)].push_back(change.a);
    });
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&stream, t] {
            for (int i = 0; i < PerThread; ++i)
                stream.Post(ValueChange(ChangeKind::PlayPosition, i, t));
        });
    // Drains while they post, as the user-interface thread would.
    for (int round = 0; round < 50; ++round)
        stream.Drain();
    for (std::thread& thread : threads)
        thread.join();
    stream.Drain();
    // Wait(0) polls the wake signal without blocking. After the final drain, nothing is pending,
    // so the signal must be down.
    EXPECT_FALSE(stream.Wake().Wait(0));
    // A post raises the wake signal once; the drain lowers it.
    stream.Post(ValueChange(ChangeKind::Resync, 0, 0));
    // A single drain lowers the signal after two posts as well.
    stream.Post(ValueChange(ChangeKind::Resync, 0, 1));
    EXPECT_TRUE(stream.Wake().Wait(0));
    stream.Drain();
    EXPECT_FALSE(stream.Wake().Wait(0));
    for (int t = 0; t < Threads; ++t) {
        ASSERT_EQ(seen[static_cast<size_t>(t)].size(), static_cast<size_t>(PerThread)) << "thread " << t;
        for (int i = 0; i < PerThread; ++i)
            ASSERT_EQ(seen[static_cast<size_t>(t)][static_cast<size_t>(i)], i);
    }
}

// Posting QueueCapacity + 10 changes overflows the queue. The drain delivers one Resync first,
// then QueueCapacity changes. Which changes are kept is not checked here.
TEST(ChangeStream, AQueueThatRanFullIsToldAsOneResync)
{
    CChangeStream stream;
    std::vector<ChangeKind> kinds;
    stream.Subscribe([&](const SongChange& change) { kinds.push_back(change.kind); });
    for (size_t i = 0; i < CChangeStream::QueueCapacity + 10; ++i)
        stream.Post(Numbered(static_cast<int>(i)));
    stream.Drain();
    ASSERT_EQ(kinds.size(), CChangeStream::QueueCapacity + 1);
    EXPECT_EQ(kinds.front(), ChangeKind::Resync);
    kinds.clear();
    // After the overflow has been drained, the stream behaves normally again: one post delivers
    // exactly that change, with no leftover Resync.
    stream.Post(Numbered(1));
    stream.Drain();
    EXPECT_EQ(kinds, std::vector<ChangeKind>{ChangeKind::PlayPosition});
}

}  // namespace

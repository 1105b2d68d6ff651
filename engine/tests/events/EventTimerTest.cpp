// The event timer driven call by call with a play clock set by hand.
#include "events/EventTimer.h"
#include "support/EventProbe.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace eventtest;

namespace {

// Each test gets a new fixture: the timer reads its play position from clock and takes song as its
// song lock, and two probe machines receive the events.
class EventTimerTest : public ::testing::Test {
protected:
    EventTimerTest()
    {
        timer.SetDriverPositions(&clock);
        timer.SetSongLock(&song);
        first = song.AddProbe("First");
        second = song.AddProbe("Second");
    }

    // One timer call at the given play position: the data delivered.
    std::vector<unsigned> CallAt(uint32_t play)
    {
        // Log() is shared by every probe and TakeData empties it, so the result holds only what
        // this one timer call delivered, in delivery order.
        clock.SetPlay(play);
        timer.EventTimerProc();
        return Log().TakeData();
    }

    FakeDriverPositions clock;
    CEventTimer timer;
    // The song tells the timer of the machines that go.
    ProbeSong song{{.eventTimer = &timer}};
    CHostMachine* first = nullptr;
    CHostMachine* second = nullptr;
};

struct Step {
    uint32_t play;
    std::vector<unsigned> delivered;
};

// Every case queues its events for machine first on the same fixture, and must leave the queue
// empty (checked after its steps) so the next case starts clean.
struct DueCase {
    const char* name;
    std::vector<uint32_t> dues;   // queued in this order; event i carries data i
    std::vector<Step> steps;      // one timer call each
};

TEST_F(EventTimerTest, DeliversTheHeadGroupOnceItsDueTimeIsReached)
{
    // The cases require that one call delivers only the queue head and the neighbours right behind
    // it with the same due time, in queue order, and only once the head is due. The results match
    // "play minus due, as a signed 32-bit difference, is not negative". Due 0x10 at play
    // 0xFFFFFF00 gives 0xFFFFFEF0, which is negative, so it waits. Due 0xFFFFFFF0 at play 0x10
    // gives 0x20, so it goes.
    const std::vector<DueCase> cases = {
        {"equal due times go out together, a later one waits",
         {1000, 1000, 2000},
         {{1500, {0, 1}}, {1999, {}}, {2000, {2}}}},
        {"a head not yet due holds back a due event behind it",
         {2000, 1000},
         {{1500, {}}, {1999, {}}, {2000, {0}}, {2000, {1}}}},
        {"a due event with another due time waits for the next call",
         {1000, 1000, 900},
         {{1500, {0, 1}}, {1500, {2}}, {1500, {}}}},
        {"only neighbours with the same due time form a group",
         {1000, 900, 1000},
         {{1500, {0}}, {1500, {1}}, {1500, {2}}}},
        {"a due time just past the wrap of the clock is still ahead",
         {0x10},
         {{0xFFFFFF00u, {}}, {0xFFFFFFFFu, {}}, {0x0F, {}}, {0x10, {0}}}},
        {"a due time just before the wrap is reached after it",
         {0xFFFFFFF0u},
         {{0xFFFFFF00u, {}}, {0x10, {0}}}},
        {"a due time almost half the clock ahead is not yet due",
         {0x7FFFFFFFu},
         {{0, {}}, {0x7FFFFFFE, {}}, {0x7FFFFFFF, {0}}}},
    };
    for (const DueCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (unsigned i = 0; i < c.dues.size(); ++i)
            ASSERT_TRUE(timer.AddTimedEvent(c.dues[i], first, i));
        for (const Step& step : c.steps)
            EXPECT_EQ(CallAt(step.play), step.delivered) << "at play position " << step.play;
        EXPECT_EQ(timer.PendingCount(), 0);
    }
}

// Both events share due 100 and form one group. Each OnEvent logs the current machine, so the
// expected machines show that the timer makes each event's own machine current for it.
TEST_F(EventTimerTest, EachEventGoesToItsMachineWhichIsCurrentDuringOnEvent)
{
    ASSERT_TRUE(timer.AddTimedEvent(100, first, 1));
    ASSERT_TRUE(timer.AddTimedEvent(100, second, 2));
    SetCurrentMachine(nullptr);
    clock.SetPlay(100);
    timer.EventTimerProc();
    std::vector<Delivered> got = Log().Take();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].machine, first);
    EXPECT_EQ(got[0].data, 1u);
    EXPECT_EQ(got[1].machine, second);
    EXPECT_EQ(got[1].data, 2u);
    EXPECT_EQ(GetCurrentMachine(), nullptr);  // restored afterwards
}

TEST_F(EventTimerTest, TheSeventeenthEventIsRefusedAndTheQueueStaysWhole)
{
    for (unsigned i = 0; i < CEventTimer::Capacity; ++i)
        ASSERT_TRUE(timer.AddTimedEvent(500, first, i));
    EXPECT_FALSE(timer.AddTimedEvent(500, first, 99));
    EXPECT_FALSE(timer.AddTimedEvent(500, second, 99));
    EXPECT_EQ(timer.PendingCount(), CEventTimer::Capacity);

    std::vector<unsigned> all(CEventTimer::Capacity);
    for (unsigned i = 0; i < all.size(); ++i)
        all[i] = i;
    EXPECT_EQ(CallAt(500), all);

    // Every node is free again, and the order holds after reuse.
    for (unsigned i = 0; i < CEventTimer::Capacity; ++i)
        ASSERT_TRUE(timer.AddTimedEvent(600 + i, second, 100 + i));
    EXPECT_FALSE(timer.AddTimedEvent(700, second, 0));
    // The due times 600, 601 and so on all differ, so each call delivers one event. The first call
    // at 601 sends data 100 and the second sends data 101, which frees exactly two nodes.
    EXPECT_EQ(CallAt(601), (std::vector<unsigned>{100}));
    EXPECT_EQ(CallAt(601), (std::vector<unsigned>{101}));
    EXPECT_TRUE(timer.AddTimedEvent(601, second, 200));
    EXPECT_TRUE(timer.AddTimedEvent(601, second, 201));
    EXPECT_FALSE(timer.AddTimedEvent(601, second, 202));
}

TEST_F(EventTimerTest, AnEventWithoutAMachineIsRefused)
{
    EXPECT_FALSE(timer.AddTimedEvent(0, nullptr, 1));
    EXPECT_EQ(timer.PendingCount(), 0);
}

TEST_F(EventTimerTest, ADeletedMachineGetsNothing)
{
    ASSERT_TRUE(timer.AddTimedEvent(100, first, 1));
    ASSERT_TRUE(timer.AddTimedEvent(100, second, 2));
    ASSERT_TRUE(timer.AddTimedEvent(100, first, 3));
    ASSERT_TRUE(timer.AddTimedEvent(300, first, 4));
    ASSERT_TRUE(timer.AddTimedEvent(300, second, 5));

    // As the song removes a machine: its events go before its plug-in does.
    ASSERT_TRUE(song.Lock());
    timer.DropEventsFor(first);
    ASSERT_TRUE(song.RemoveMachine(first));
    song.Unlock();

    // Dropping first removes data 1, 3 and 4 whatever their due time. At play 300 the head, 2 (due
    // 100), goes alone, and 5 (due 300) waits for the next call.
    EXPECT_EQ(timer.PendingCount(), 2);
    EXPECT_EQ(CallAt(300), (std::vector<unsigned>{2}));
    EXPECT_EQ(CallAt(300), (std::vector<unsigned>{5}));
    // The freed nodes are usable again.
    for (unsigned i = 0; i < CEventTimer::Capacity; ++i)
        EXPECT_TRUE(timer.AddTimedEvent(400, second, i));
}

// Removing a machine drops what it queued: the song tells the timer.
TEST_F(EventTimerTest, RemovingAMachineDropsItsQueuedEvents)
{
    ASSERT_TRUE(timer.AddTimedEvent(100, first, 1));
    ASSERT_TRUE(timer.AddTimedEvent(100, second, 2));
    ASSERT_TRUE(song.Lock());
    // There is no DropEventsFor here: the song, built with eventTimer set to this timer, drops
    // first's event itself when the machine is removed.
    ASSERT_TRUE(song.RemoveMachine(first));
    song.Unlock();
    EXPECT_EQ(timer.PendingCount(), 1);
    EXPECT_EQ(CallAt(100), (std::vector<unsigned>{2}));
}

// All three events share due 100 and form one group. Second's OnEvent drops third's event
// mid-group, and the expected 1 then 3 needs the dropped event skipped while the later one for
// first still goes.
TEST_F(EventTimerTest, AMachineDroppedByAnEarlierEventOfTheSameGroupGetsNothing)
{
    CHostMachine* third = song.AddProbe("Third");
    Probe(second).onEvent = [&](unsigned) { timer.DropEventsFor(third); };
    ASSERT_TRUE(timer.AddTimedEvent(100, second, 1));
    ASSERT_TRUE(timer.AddTimedEvent(100, third, 2));
    ASSERT_TRUE(timer.AddTimedEvent(100, first, 3));
    EXPECT_EQ(CallAt(100), (std::vector<unsigned>{1, 3}));
}

TEST_F(EventTimerTest, OnEventMayQueueAgainAndLockTheSong)
{
    int locked = 0;
    Probe(first).onEvent = [&](unsigned data) {
        ASSERT_TRUE(song.Lock());  // nests in the timer's hold
        locked += song.HeldByThisThread() ? 1 : 0;
        // GetCurrentMachine is first here. The new event is due at once, yet the second call
        // delivers it, not this one; it queues data 3 in turn, which is left pending at the end.
        EXPECT_TRUE(timer.AddTimedEvent(100, GetCurrentMachine(), data + 1));
        song.Unlock();
    };
    ASSERT_TRUE(timer.AddTimedEvent(100, first, 1));
    // What OnEvent queues waits for the next call, even when already due.
    EXPECT_EQ(CallAt(100), (std::vector<unsigned>{1}));
    EXPECT_EQ(CallAt(100), (std::vector<unsigned>{2}));
    // Both OnEvent calls found the song held by this thread, and once the timer call returns that
    // hold is fully released.
    EXPECT_EQ(locked, 2);
    EXPECT_FALSE(song.HeldByThisThread());
    EXPECT_EQ(timer.PendingCount(), 1);
}

TEST_F(EventTimerTest, NothingIsDeliveredWhileTheSongLockCannotBeHad)
{
    // Lock always fails and any Unlock is reported as a test failure, so the timer must not unlock
    // a lock it never got.
    struct RefusingLock final : ISongLock {
        bool Lock() override { return false; }
        void Unlock() override { ADD_FAILURE() << "unlocked without a lock"; }
    } refusing;
    timer.SetSongLock(&refusing);
    ASSERT_TRUE(timer.AddTimedEvent(100, first, 1));
    // The event is due (200 is past 100) but stays queued while the lock is refused, and it goes
    // as soon as a working lock is back.
    EXPECT_TRUE(CallAt(200).empty());
    EXPECT_EQ(timer.PendingCount(), 1);
    timer.SetSongLock(&song);
    EXPECT_EQ(CallAt(200), (std::vector<unsigned>{1}));
}

}  // namespace

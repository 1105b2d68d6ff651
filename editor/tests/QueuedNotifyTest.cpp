// The editor's messages from other threads: posting allocates and locks
// nothing, and the user-interface thread shows them, in order, once its
// event loop runs. This binary counts every operator new.
#include "app/QueuedNotify.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "../../engine/tests/support/AllocationCounter.h"

namespace {

// Runs the event loop until shown has count messages or 20 s went by.
bool ShowWithin(std::vector<std::string>& shown, size_t count)
{
    QElapsedTimer clock;
    clock.start();
    while (shown.size() < count && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return shown.size() >= count;
}

TEST(QueuedNotify, MessagesOfOtherThreadsAreShownByTheEventLoopWithoutAnAllocation)
{
    int argc = 1;
    char name[] = "editor_queued_notify_tests";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    std::vector<std::string> shown;
    CQueuedNotify notify([&](const std::string& text, const std::string& caption) { shown.push_back(caption + ": " + text); });

    // What the audio thread posts: a player time-out.
    alloccount::allocations = 0;
    std::thread audio([&] {
        alloccount::counting = true;
        notify.PostMessage("Mutex lock timeout in player thread", "Quom");
        notify.PostMessage("second", "Quom");
        alloccount::counting = false;
    });
    audio.join();
    EXPECT_EQ(alloccount::allocations.load(), 0);
    EXPECT_TRUE(shown.empty()) << "shown on the user-interface thread only";

    // The user-interface thread's own message comes after them.
    notify.PostMessage("from the interface", "Quom");
    EXPECT_EQ(notify.PendingCount(), 3);
    ASSERT_TRUE(ShowWithin(shown, 3));
    EXPECT_EQ(shown, (std::vector<std::string>{"Quom: Mutex lock timeout in player thread", "Quom: second",
                                               "Quom: from the interface"}));
    EXPECT_EQ(notify.PendingCount(), 0);
}

}  // namespace

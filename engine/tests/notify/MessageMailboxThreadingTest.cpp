// Several threads post while the user-interface thread drains: every
// message arrives whole and once, each thread's in the order it posted.
#include "notify/MessageMailbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(MessageMailboxThreading, PostersAndADrainerShareTheSlots)
{
    // 4 threads times 2000 gives 8000 messages, far more than the slots, so posters keep finding
    // the mailbox full.
    constexpr int Threads = 4;
    constexpr int PerThread = 2000;
    CMessageMailbox box;
    std::atomic<int> finished{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < Threads; ++t)
        posters.emplace_back([&, t] {
            const std::string caption = "thread " + std::to_string(t);
            for (int i = 0; i < PerThread; ++i) {
                const std::string text = std::to_string(t) + ":" + std::to_string(i);
                while (!box.Post(text, caption))
                    std::this_thread::yield();  // full: wait for the drainer
            }
            finished.fetch_add(1);
        });

    // next[t] is the index expected next from thread t, so a lost, repeated or reordered message
    // fails the check at 268.
    std::vector<int> next(Threads, 0);
    int received = 0;
    auto check = [&](const std::string& text, const std::string& caption) {
        // Each text has the form "t:i", the poster's number and its sequence index.
        const size_t colon = text.find(':');
        ASSERT_NE(colon, std::string::npos) << text;
        const int t = std::stoi(text.substr(0, colon));
        ASSERT_TRUE(t >= 0 && t < Threads) << text;
        EXPECT_EQ(caption, "thread " + std::to_string(t));
        EXPECT_EQ(std::stoi(text.substr(colon + 1)), next[static_cast<size_t>(t)]) << text;
        ++next[static_cast<size_t>(t)];
        ++received;
    };
    // The loop ends only when every poster has finished and nothing is pending.
    while (finished.load() < Threads || box.PendingCount() > 0) {
        box.Drain(check);
        std::this_thread::yield();
    }
    for (std::thread& poster : posters)
        poster.join();
    box.Drain(check);
    // Every message was checked once and in order, so the total must be exactly Threads times
    // PerThread.
    EXPECT_EQ(received, Threads * PerThread);
}

}  // namespace

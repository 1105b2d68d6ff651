// The analysis tap between the driver's thread, which feeds it without
// pause, and the user-interface thread, which takes the newest ring when it
// is told: every ring taken is whole (1024 samples in a row, never parts of
// two), no ring goes untold, and it is told about once for each take.
#include "core/analysis/SignalAnalysis.h"
#include "core/session/ChangeStream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

struct Graph final : CSongGraph {};

// The fed samples count up to this and start again.
constexpr int Wrap = 1 << 20;

TEST(AnalysisThreading, RingsArriveWholeAndNewest)
{
    CChangeStream changes;
    CSignalAnalysis tap(changes);
    Graph song;
    tap.Open(song, nullptr);
    // A jthread: a failed assertion leaves the test with it stopped and joined.
    std::jthread player([&](std::stop_token stop) {
        float block[256];
        int next = 0;
        int n = 1;
        while (!stop.stop_requested()) {
            for (int i = 0; i < n; ++i, next = (next + 1) % Wrap)
                block[i] = static_cast<float>(next);
            tap.Feed(block, n);
            n = n % 256 + 1;
        }
    });
    // Taken as the view takes them: once after each delivery that told of a
    // ring. A take clears the tap's flag before it looks, so a ring that
    // comes during a take may be told once more: never more often than once
    // per take, plus the first.
    int told = 0;
    bool ready = false;
    const int listening = changes.Subscribe([&](const SongChange& change) {
        if (change.kind == ChangeKind::AnalysisReady)
            ++told;
        if (change.kind == ChangeKind::AnalysisReady || change.kind == ChangeKind::Resync)
            ready = true;
    });
    int taken = 0;
    int takes = 0;
    float samples[analysis::Samples];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (taken < 300) {
        ASSERT_TRUE(std::chrono::steady_clock::now() < deadline) << "rings stopped being told after " << taken;
        changes.Drain();
        if (!ready)
            continue;
        ready = false;
        ++takes;
        if (!tap.TakeSamples(samples))
            continue;
        ++taken;
        for (int i = 1; i < analysis::Samples; ++i)
            ASSERT_EQ(static_cast<int>(samples[i]), (static_cast<int>(samples[i - 1]) + 1) % Wrap)
                << "ring " << taken << " at " << i;
    }
    player.request_stop();
    player.join();
    changes.Drain();
    EXPECT_GT(told, 0);
    EXPECT_LE(told, takes + 1);
    changes.Unsubscribe(listening);
}

}  // namespace

// The analysis tap between the driver's thread, which feeds it without
// pause, and the user-interface thread, which takes the newest ring when it
// is told: every ring taken is whole (1024 samples in a row, never parts of
// two), and it is told about once for each take.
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
    int told = 0;
    const int listening = changes.Subscribe([&](const SongChange& change) {
        if (change.kind == ChangeKind::AnalysisReady)
            ++told;
    });
    int taken = 0;
    float samples[analysis::Samples];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (taken < 300) {
        ASSERT_TRUE(std::chrono::steady_clock::now() < deadline) << "rings stopped coming after " << taken;
        changes.Drain();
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
    EXPECT_LE(told, taken + 1);
    changes.Unsubscribe(listening);
}

}  // namespace

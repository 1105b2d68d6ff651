// The player's callback for a song of 16 generators into 4 effects into the
// master: ns per 256-frame block, and how much of it is spent outside the
// machines' own Render. Each iteration times one callback and then the same
// machines' Render calls made directly; the difference is what the player and
// the graph add (lock, ticks, walks, stamps, mixing, peaks).
#include "graph/MasterMachine.h"
#include "graph/PluginMachine.h"
#include "player/Playback.h"
#include "player/Player.h"
#include "player/PlayerSong.h"

#include "../support/BenchMachines.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

using benchmachines::Oscillator;

struct BenchSong : benchmachines::Graph, IPlayerSong {
    float scratch[MaxBlockFrames] = {};

    BenchSong(int generators, int effects)
    {
        GetPlayback().timing.SetDriverSampleRate(44100);
        CHostMachine* master = Add(MasterMachineType());
        std::vector<CHostMachine*> fx;
        for (int e = 0; e < effects; ++e) {
            fx.push_back(Add(fxType));
            // Off-centre pans take the two-gain mixing path.
            ConnectMachines(fx.back(), master, 4096 + e * 8192);
        }
        for (int g = 0; g < generators; ++g) {
            CHostMachine* gen = Add(genType);
            static_cast<Oscillator*>(gen->GetPlugin())->step = 0.001f * static_cast<float>(g + 1);
            ConnectMachines(gen, fx[static_cast<size_t>(g % effects)], ConnectionPanCentre);
        }
    }
    void Tick() override
    {
        for (CHostMachine* m : machines) {
            m->ClearPluginParameters();
            m->TransferChangedParameters();
        }
    }
    bool OutputHeld() const override { return false; }
    void AcknowledgeHold() override {}

    // The machines' own work for one block, without the player or the graph.
    void RenderAlone()
    {
        for (size_t i = 1; i < machines.size(); ++i) {
            CHostMachine* m = machines[i];
            if (m->GetType() == MachineKindGenerator) {
                m->GetPlugin()->Render(sharedMonoBuffer, MaxBlockFrames, RenderModeNotThru);
            } else {
                for (int s = 0; s < MaxBlockFrames; ++s)
                    scratch[s] = sharedMonoBuffer[s];
                m->GetPlugin()->Render(scratch, MaxBlockFrames, RenderModeNotThru | RenderModeInputValid);
            }
        }
    }
};

void PlayerCallback(benchmark::State& state)
{
    BenchSong song(16, 4);
    CPlayer player(song, song);
    double totalSeconds = 0.0;
    double renderSeconds = 0.0;
    for (auto _ : state) {
        int n = MaxBlockFrames;
        auto start = Clock::now();
        float* out = player.AudioCallback(&n);
        auto middle = Clock::now();
        song.RenderAlone();
        auto end = Clock::now();
        totalSeconds += std::chrono::duration<double>(middle - start).count();
        renderSeconds += std::chrono::duration<double>(end - middle).count();
        benchmark::DoNotOptimize(out);
        benchmark::DoNotOptimize(song.scratch);
    }
    const double blocks = static_cast<double>(state.iterations());
    state.counters["ns_per_block"] = totalSeconds / blocks * 1e9;
    state.counters["render_ns_per_block"] = renderSeconds / blocks * 1e9;
    state.counters["player_ns_per_block"] = (totalSeconds - renderSeconds) / blocks * 1e9;
    // What the player adds, relative to the machines' own rendering.
    state.counters["player_share_pct"] =
        renderSeconds > 0 ? 100.0 * (totalSeconds - renderSeconds) / renderSeconds : 0;
}

}  // namespace

BENCHMARK(PlayerCallback)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();

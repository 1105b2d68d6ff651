// Cost of the graph itself: 32 generators into 8 effects into the master.
// Each iteration times one whole block through the graph and then the same
// machines' Render calls made directly on the same buffers; the difference
// is the graph's overhead (walks, stamps, mixing, parameter steps).
#include "graph/MasterMachine.h"
#include "graph/PluginMachine.h"

#include <sigkit/sigkit.h>

#include "../support/BenchMachines.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

using benchmachines::Oscillator;

struct BenchSong : benchmachines::Graph {
    CHostMachine* master;
    // Interleaved stereo: two floats per frame.
    float output[2 * MaxBlockFrames] = {};

    // The effects are added and wired to the master first; then each generator g feeds effect g %
    // effects. With 32 and 8, effect 0 gets generators 0, 8, 16 and 24.
    BenchSong(int generators, int effects)
    {
        master = Add(masterType);
        std::vector<CHostMachine*> fx;
        for (int e = 0; e < effects; ++e) {
            fx.push_back(Add(fxType));
            ConnectMachines(fx.back(), master, ConnectionPanCentre);
        }
        for (int g = 0; g < generators; ++g) {
            CHostMachine* gen = Add(genType);
            // Steps of 0.001 to 0.032 keep the 32 oscillators from producing identical output.
            static_cast<Oscillator*>(gen->GetPlugin())->step = 0.001f * static_cast<float>(g + 1);
            ConnectMachines(gen, fx[static_cast<size_t>(g % effects)], ConnectionPanCentre);
        }
    }
    // One tick and one 256-frame block, as the player does it.
    void Block()
    {
        ++tickCounter;
        for (CHostMachine* m : machines) {
            // Each machine's plugin parameters are cleared before changed values are transferred,
            // as a tick would do.
            m->ClearPluginParameters();
            m->TransferChangedParameters();
        }
        master->TickTree();
        ++workCounter;
        // Master inputs are added onto output, so it must start at zero every block.
        DSP_Zero(output, 2 * MaxBlockFrames);
        for (auto it = master->FirstInput(); it != master->InputsEnd(); ++it) {
            // A source that reports no output is skipped rather than mixed.
            if ((*it)->source->RenderOutput(sharedMonoBuffer, nullptr, MaxBlockFrames))
                DSP_AddM2S(output, sharedMonoBuffer, MaxBlockFrames);
        }
    }
    // The machines' own work for one block, without the graph.
    void RenderAlone()
    {
        // Index 0 is the master, added first in the constructor, and it has no plugin render of
        // its own here.
        for (size_t i = 1; i < machines.size(); ++i) {
            CHostMachine* m = machines[i];
            if (m->GetType() == MachineKindGenerator) {
                m->GetPlugin()->Render(sharedMonoBuffer, MaxBlockFrames, RenderModeNotThru);
            } else {
                // Effects render in place, so each works on a copy and leaves sharedMonoBuffer as
                // the generators wrote it.
                DSP_Copy(scratch, sharedMonoBuffer, MaxBlockFrames);
                m->GetPlugin()->Render(scratch, MaxBlockFrames, RenderModeNotThru | RenderModeInputValid);
            }
        }
    }
    float scratch[MaxBlockFrames] = {};
};

void GraphBlock(benchmark::State& state)
{
    const int generators = static_cast<int>(state.range(0));
    const int effects = 8;
    BenchSong song(generators, effects);
    double totalSeconds = 0.0;
    double renderSeconds = 0.0;
    for (auto _ : state) {
        // Both halves are timed back to back in one iteration, so load on the machine affects them
        // alike.
        auto start = Clock::now();
        song.Block();
        auto middle = Clock::now();
        song.RenderAlone();
        auto end = Clock::now();
        totalSeconds += std::chrono::duration<double>(middle - start).count();
        renderSeconds += std::chrono::duration<double>(end - middle).count();
        benchmark::DoNotOptimize(song.output);
        benchmark::DoNotOptimize(song.scratch);
    }
    const double blocks = static_cast<double>(state.iterations());
    // 32 generators plus 8 effects give 40; the master is not counted.
    const double machines = generators + effects;
    state.counters["ns_per_machine_block"] = totalSeconds / blocks / machines * 1e9;
    state.counters["render_ns_per_block"] = renderSeconds / blocks * 1e9;
    state.counters["overhead_ns_per_block"] = (totalSeconds - renderSeconds) / blocks * 1e9;
    // Guards the division when no time was measured.
    state.counters["overhead_share_pct"] = totalSeconds > 0 ? 100.0 * (totalSeconds - renderSeconds) / totalSeconds : 0;
}

}  // namespace

BENCHMARK(GraphBlock)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();

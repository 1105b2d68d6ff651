// Ticking and rendering never allocate: every buffer is made when the graph
// changes. This binary counts every operator new.
#include "support/TestMachines.h"

#include <gtest/gtest.h>

#include "../support/AllocationCounter.h"

using alloccount::allocations;
using alloccount::counting;

using namespace testgraph;

namespace {

TEST(GraphAllocation, TickingAndRenderingAllocateNothing)
{
    TestSong song;
    CHostMachine* g1 = song.Add(song.types.generator, "g1");
    CHostMachine* g2 = song.Add(song.types.generator, "g2");
    CHostMachine* st = song.Add(song.types.stereo, "st");
    CHostMachine* a = song.Add(song.types.gain, "a");
    CHostMachine* tail = song.Add(song.types.tail, "tail");
    for (auto [s, d] : {std::pair{g1, st}, {g2, st}, {st, a}, {st, song.master}, {g1, a}, {a, song.master},
                        {tail, song.master}})
        ASSERT_TRUE(ConnectMachines(s, d, ConnectionPanCentre));
    song.SetAnalysedMachine(g1, nullptr);
    // With the CPU monitor marked open, rendering must also record CPU time, which the last check
    // reads back, still without allocating.
    song.cpuMonitorOpen = true;
    // a's first input comes from st, and full right pan on it makes the run take the right-channel
    // path of a stereo source too.
    a->SetParameterValue(ParameterGroupInput, 0, 1, ConnectionPanRight);

    CallLog().clear();
    // The log is reserved before counting starts, so the probes' logging during the run needs no
    // allocation.
    CallLog().reserve(1000);  // the probes log their ticks
    counting = true;
    for (int tick = 0; tick < 50; ++tick) {
        ++song.tickCounter;
        for (CHostMachine* m : song.Machines()) {
            m->ClearPluginParameters();
            m->TransferChangedParameters();
        }
        song.master->TickTree();
        // There are four blocks of 200 per tick over 50 ticks. g1 feeds both st and a yet renders
        // once per block, so 50 × 4 = 200, as checked at the end.
        for (int block = 0; block < 4; ++block) {
            ++song.workCounter;
            for (auto it = song.master->FirstInput(); it != song.master->InputsEnd(); ++it) {
                CHostMachine* source = (*it)->source;
                source->RenderOutput(song.mono, source->IsStereoSource() ? song.stereo : nullptr, 200);
            }
        }
    }
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_EQ(TestSong::Probe<ConstantGenerator>(g1).renders, 200);
    EXPECT_GT(g1->GetCpuTicks(), 0.0);
}

}  // namespace

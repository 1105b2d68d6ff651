// A pattern row played while a writer holds the machine's parameter lock:
// the plug-in gets the values at once, the state rows at the next tick,
// before anything set by hand after them.
#include "graph/PluginMachine.h"
#include "pattern/Pattern.h"
#include "sequence/SeqTrack.h"
#include "support/SongTestMachines.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// A generator whose parameter lock the test can hold, as a writer on
// another thread would.
struct LockableGenerator : CGeneratorMachine {
    using CGeneratorMachine::CGeneratorMachine;
    using CHostMachine::parameterLock;
};

TEST(SeqHandOver, StateValuesMeetingABusyLockReachTheStateRowsAtTheNextTick)
{
    songtest::Types types;
    CSongGraph graph;
    auto machine = std::make_unique<LockableGenerator>(graph, types.probe, CreatePluginObject(types.probe));
    machine->ResetParameterState();
    auto& plugin = *static_cast<songtest::ProbePlugin*>(machine->GetPlugin());
    CPattern* pattern = machine->NewPattern("a", 2);
    ASSERT_NE(pattern, nullptr);
    *pattern->GetValuePtr(0, ParameterGroupGlobal, 0, 1) = 77;  // State "Level"
    *pattern->GetValuePtr(0, ParameterGroupTrack, 0, 0) = 44;   // State "Volume"
    CSeqTrack track(machine.get());
    ASSERT_TRUE(track.SetEvent(0, "a", false));

    machine->ClearPluginParameters();
    machine->parameterLock.lock();
    track.StartEvent(0);
    track.Tick();
    machine->parameterLock.unlock();
    EXPECT_EQ(plugin.global[1], 77);
    EXPECT_EQ(plugin.tracks[0], 44);
    EXPECT_EQ(machine->GetParameterValue(ParameterGroupGlobal, 0, 1), 10);  // the default still
    EXPECT_EQ(machine->GetParameterValue(ParameterGroupTrack, 0, 0), 20);

    // Set by hand after the row: the newer value wins, the row's other value stays.
    machine->SetParameterValue(ParameterGroupGlobal, 0, 1, 5);
    machine->ClearPluginParameters();
    machine->TransferChangedParameters();
    EXPECT_EQ(machine->GetParameterValue(ParameterGroupGlobal, 0, 1), 5);
    EXPECT_EQ(machine->GetParameterValue(ParameterGroupTrack, 0, 0), 44);
    EXPECT_EQ(plugin.global[1], 5);

    // Nothing is merged twice.
    machine->SetParameterValue(ParameterGroupTrack, 0, 0, 9);
    machine->TransferChangedParameters();
    machine->TransferChangedParameters();
    EXPECT_EQ(machine->GetParameterValue(ParameterGroupTrack, 0, 0), 9);
}

}  // namespace

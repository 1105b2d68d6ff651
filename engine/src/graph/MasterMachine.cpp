#include "graph/MasterMachine.h"

#include "graph/PluginMachine.h"

CMasterMachine::CMasterMachine(CSongGraph& song, const CMachineType& type)
    : CHostMachine(song, type, new CMachinePlugin, UnlimitedConnections, 0)
{
    BuildParameters();
    masterValues.assign(static_cast<size_t>(layout.globalRowBytes), 0);
    plugin->globalValues = masterValues.data();
    ResetParameterState();
    song.masterExists.store(true);
}

CMasterMachine::~CMasterMachine()
{
    // From here on the player returns silence.
    song.masterExists.store(false);
    DisconnectAllInputs();
}

void CMasterMachine::TickTree()
{
    MasterTick();
    CHostMachine::TickTree();
}

void CMasterMachine::PushParameters()
{
    CHostMachine::PushParameters();
    MasterTick();
}

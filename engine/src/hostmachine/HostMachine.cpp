#include "hostmachine/HostMachine.h"

#include "graph/CurrentMachine.h"

#include <algorithm>
#include <chrono>

double CpuTimingClock()
{
    return static_cast<double>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

CHostMachine::CHostMachine(CSongGraph& owner, const CMachineType& machineType, CMachinePlugin* object,
                           int inputLimit, int outputLimit)
    : maxInputs(inputLimit), maxOutputs(outputLimit), plugin(object), type(&machineType), song(owner)
{
    const CMachineDesc* desc = machineType.desc;
    stereoSource = machineType.kind == MachineKindEffect && (desc->flags & MachineFlagStereoOutput) != 0;
    // Nobody else sees the machine yet: the track count needs no lock, and the
    // plug-in hears of it before its first tick.
    trackCount.store(desc->minTracks);
    pendingTrackCount.store(desc->minTracks);
}

CHostMachine::~CHostMachine()
{
    // The song has told the services that held the machine (its controller
    // bindings, the editor, its queued events): what goes here is its own.
    DeleteAllPatterns();
    DisconnectAllInputs();
    DisconnectAllOutputs();
    song.ForgetMachine(this);
    DeletePlugin();
}

void CHostMachine::DeletePlugin()
{
    // The plug-in interface names no machine when a plug-in queues an event:
    // the host keeps the machine it is calling on each thread, which must not
    // outlive the machine.
    if (GetCurrentMachine() == this)
        SetCurrentMachine(nullptr);
    delete plugin;  // through the plug-in's virtual destructor
    plugin = nullptr;
}

bool CHostMachine::HasInputFrom(const CHostMachine* machine) const
{
    return std::any_of(inputs.begin(), inputs.end(), [machine](auto* c) { return c->source == machine; });
}

bool CHostMachine::HasOutputTo(const CHostMachine* machine) const
{
    return std::any_of(outputs.begin(), outputs.end(), [machine](auto* c) { return c->destination == machine; });
}

void CHostMachine::TickTree()
{
    if (tickStamp == song.tickCounter)
        return;
    tickStamp = song.tickCounter;
    for (CMachineConnection* connection : inputs)
        connection->source->TickTree();
    if (GetType() == MachineKindMaster)
        return;
    SetCurrentMachine(this);
    plugin->Tick();
}

bool CHostMachine::RenderOutput(float* /*mono*/, float* /*stereo*/, int /*n*/) { return false; }

void CHostMachine::Rename(const std::string& newName)
{
    std::string oldName = name;
    name = newName;
    song.Notify().MachineRenamed(*this, oldName);
}

void CHostMachine::RunCommand(int index)
{
    SetCurrentMachine(this);
    plugin->RunCommand(index);
}

void CHostMachine::Reset()
{
    ResetParameterState();
    DeleteAllPatterns();
    sequenceState = SequenceStateNormal;
}

void CHostMachine::DisconnectAllInputs()
{
    if (inputs.empty() || !song.Lock())
        return;
    while (!inputs.empty()) {
        if (!DisconnectMachines(inputs.front()->source, this))
            break;
    }
    song.Unlock();
}

void CHostMachine::DisconnectAllOutputs()
{
    if (outputs.empty() || !song.Lock())
        return;
    while (!outputs.empty()) {
        if (!DisconnectMachines(this, outputs.front()->destination))
            break;
    }
    song.Unlock();
}

void CHostMachine::StartCpuTiming()
{
    cpuTiming = song.cpuMonitorOpen.load(std::memory_order_relaxed);
    if (cpuTiming)
        cpuStart = CpuTimingClock();
}

void CHostMachine::StopCpuTiming()
{
    // Only a timing that was started counts: the monitor may open in between.
    if (!cpuTiming)
        return;
    cpuTiming = false;
    AddCpuTicks(CpuTimingClock() - cpuStart);
}

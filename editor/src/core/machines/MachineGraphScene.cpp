/*
 * Turns the song's machine list into drawing data and answers hit tests with the same centre and
 * box functions. BuildGraphScene first walks every machine's outputs for the lines, then every
 * machine for its box, text and pan bar, so machines are drawn over connections. The hit tests
 * recompute centres from the stored positions each call rather than reading a built scene.
 */
#include "core/machines/MachineGraphScene.h"

#include <graph/SongGraph.h>
#include <hostmachine/HostMachine.h>

#include <algorithm>

namespace {

// Clamped so that any type still indexes the three-entry colour tables.
int KindIndex(const CHostMachine& machine) { return std::clamp(static_cast<int>(machine.GetType()), 0, 2); }

bool IsMaster(const CHostMachine* machine) { return machine && machine->GetType() == MachineKindMaster; }

char ChannelLetter(const CMachineConnection& connection)
{
    // No letter for a mono source or an output into the master; otherwise pan 0 reads 'l', full
    // right 'r' and anything between a space.
    if (!connection.source->IsStereoSource() || IsMaster(connection.destination))
        return 0;
    const int pan = connection.pan.load(std::memory_order_relaxed);
    return pan == 0 ? 'l' : pan == ConnectionPanRight ? 'r' : ' ';
}

}  // namespace

GraphPoint CentreOf(const CHostMachine& machine, GraphSize size) { return MachineCentre(machine.x, machine.y, size); }

std::string MachineBoxText(const CHostMachine& machine, const CHostMachine* soloed)
{
    std::string text = machine.GetName();
    if (machine.IsUserMuted())
        text = "(" + text + ")";
    if (soloed && soloed != &machine && machine.GetType() == MachineKindGenerator)
        text = "[" + text + "]";
    return text;
}

CMachineConnection* ConnectionBetween(const CHostMachine& source, const CHostMachine* destination)
{
    // The first match in output order wins.
    for (auto it = source.FirstOutput(); it != source.OutputsEnd(); ++it)
        if ((*it)->destination == destination)
            return *it;
    return nullptr;
}

CMachineConnection* FirstOutputToMaster(const CHostMachine& machine)
{
    for (auto it = machine.FirstOutput(); it != machine.OutputsEnd(); ++it)
        if (IsMaster((*it)->destination))
            return *it;
    return nullptr;
}

void BuildGraphScene(CSongGraph& song, GraphSize size, GraphScene& scene)
{
    // Connections are cleared and appended, while machines are resized so that entry i always
    // describes the song's machine i.
    scene.connections.clear();
    const auto& machines = song.Machines();
    for (const CHostMachine* machine : machines) {
        for (auto it = machine->FirstOutput(); it != machine->OutputsEnd(); ++it) {
            const CMachineConnection& connection = **it;
            SceneConnection& line = scene.connections.emplace_back();
            line.from = CentreOf(*connection.source, size);
            line.to = CentreOf(*connection.destination, size);
            line.arrow = ArrowOf(line.from, line.to);
            // Without a direction there is no arrow to put the letter beside.
            line.letter = line.arrow ? ChannelLetter(connection) : 0;
        }
    }

    const CHostMachine* soloed = song.GetSoloMachine();
    scene.machines.resize(machines.size());
    for (size_t i = 0; i < machines.size(); ++i) {
        const CHostMachine& machine = *machines[i];
        SceneMachine& box = scene.machines[i];
        box.kind = KindIndex(machine);
        box.box = MachineBox(CentreOf(machine, size));
        box.text = MachineBoxText(machine, soloed);
        const CMachineConnection* toMaster = FirstOutputToMaster(machine);
        box.hasPanBar = toMaster != nullptr;
        // Set even without a bar, so a reused entry keeps nothing from an earlier build.
        box.panBar = toMaster ? PanBarRect(box.box) : GraphRect{};
        box.knobLeft = toMaster ? PanKnobLeft(box.panBar, toMaster->pan.load(std::memory_order_relaxed)) : 0;
    }
}

CHostMachine* HitTestMachine(CSongGraph& song, GraphSize size, GraphPoint point)
{
    const auto& machines = song.Machines();
    // Backwards, because later machines are drawn over earlier ones.
    for (auto it = machines.rbegin(); it != machines.rend(); ++it)
        if (MachineBox(CentreOf(**it, size)).Contains(point))
            return *it;
    return nullptr;
}

CMachineConnection* HitTestConnection(CSongGraph& song, GraphSize size, GraphPoint point)
{
    for (const CHostMachine* machine : song.Machines()) {
        for (auto it = machine->FirstOutput(); it != machine->OutputsEnd(); ++it) {
            const GraphPoint m =
                ConnectionMidpoint(CentreOf(*(*it)->source, size), CentreOf(*(*it)->destination, size));
            // Squared in long long so that far-off points cannot overflow; the test is strict, so
            // dx 6, dy 8 (distance exactly 10) misses.
            const long long dx = point.x - m.x, dy = point.y - m.y;
            if (dx * dx + dy * dy < ConnectionHitRadius * ConnectionHitRadius)
                return *it;
        }
    }
    return nullptr;
}

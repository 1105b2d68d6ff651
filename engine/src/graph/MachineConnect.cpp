// Making and removing connections. Everything that can fail is checked, and
// everything that can throw is made, before the graph changes, so a refused
// connection leaves the graph exactly as it was.
#include "graph/SongLock.h"
#include "hostmachine/HostMachine.h"
#include "pattern/Pattern.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {

constexpr int MonoFrames = MaxBlockFrames;

// The editor of the song a refused change was asked in; none without a machine.
void TellRefused(const CHostMachine* source, const CHostMachine* destination, const char* text)
{
    const CHostMachine* machine = source ? source : destination;
    if (machine)
        machine->GetSong().Notify().PostMessage(text, "Quom");
}

}  // namespace

bool ConnectMachines(CHostMachine* source, CHostMachine* destination, int pan)
{
    if (!source || !destination || source == destination || source->HasOutputTo(destination))
        return false;
    CSongGraph& song = source->song;
    if (&destination->song != &song)
        return false;
    // The patterns' new columns are made before the lock is taken; unused,
    // they are freed after it is given back.
    CHostMachine::PreparedInputColumns columns;
    try {
        columns = destination->PrepareInputColumns(source);
    } catch (const std::bad_alloc&) {
        return false;
    }
    CSongLockHold lock(song);
    if (!lock)
        return false;
    if (source->GetOutputCount() >= source->maxOutputs || destination->GetInputCount() >= destination->maxInputs)
        return false;

    std::unique_ptr<CMachineConnection> connection;
    std::unique_ptr<float[]> newCache;
    std::unique_ptr<float[]> newScratch;
    try {
        connection = std::make_unique<CMachineConnection>();
        if (source->outputs.size() == 1)
            newCache = std::make_unique<float[]>(source->IsStereoSource() ? 2 * MonoFrames : MonoFrames);
        if (destination->GetType() == MachineKindEffect && destination->inputs.size() == 1)
            newScratch = std::make_unique<float[]>(MonoFrames);
        source->outputs.reserve(source->outputs.size() + 1);
        destination->inputs.reserve(destination->inputs.size() + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    connection->source = source;
    connection->destination = destination;
    connection->pan.store(pan);

    // The loop check walks the graph, so the connection goes in first and
    // comes out again when the check fails; the player cannot see it meanwhile.
    source->outputs.push_back(connection.get());
    destination->inputs.push_back(connection.get());
    if (!song.CheckGraph()) {
        source->outputs.pop_back();
        destination->inputs.pop_back();
        return false;
    }
    CMachineConnection& made = *connection.release();
    if (newCache)
        source->outputCache = std::move(newCache);
    if (newScratch)
        destination->inputScratch = std::move(newScratch);
    destination->AddInputColumnToPatterns(made, columns);
    song.Notify().ParameterLayoutChanged(*destination);
    return true;
}

bool DisconnectMachines(CHostMachine* source, CHostMachine* destination)
{
    if (!source || !destination)
        return false;
    CSongGraph& song = source->song;
    CSongLockHold lock(song);
    if (!lock)
        return false;
    auto& outputs = source->outputs;
    auto& inputs = destination->inputs;
    auto out = std::find_if(outputs.begin(), outputs.end(), [&](auto* c) { return c->destination == destination; });
    auto in = std::find_if(inputs.begin(), inputs.end(), [&](auto* c) { return c->source == source; });
    // Both lists must name the same record before either changes.
    if (out == outputs.end() || in == inputs.end() || *out != *in)
        return false;
    CMachineConnection* connection = *out;
    if (!destination->patterns.empty())
        song.Notify().ColumnsRemoved(*destination);
    destination->DetachInputColumnFromPatterns(*connection);
    outputs.erase(out);
    inputs.erase(in);
    delete connection;
    if (outputs.size() == 1)
        source->outputCache.reset();
    if (destination->GetType() == MachineKindEffect && inputs.size() == 1)
        destination->inputScratch.reset();
    song.Notify().ParameterLayoutChanged(*destination);
    return true;
}

bool ConnectMachinesOrTell(CHostMachine* source, CHostMachine* destination, int pan)
{
    if (ConnectMachines(source, destination, pan))
        return true;
    TellRefused(source, destination, ConnectMachinesFailedText);
    return false;
}

bool DisconnectMachinesOrTell(CHostMachine* source, CHostMachine* destination)
{
    if (DisconnectMachines(source, destination))
        return true;
    TellRefused(source, destination, DisconnectMachinesFailedText);
    return false;
}

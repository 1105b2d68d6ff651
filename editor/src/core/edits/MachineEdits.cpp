/*
 * Carries out the studio's edits of machines and connections. Each edit first checks with Contains
 * that its pointers still name machines of the song, then calls the song, machine or connection,
 * and publishes the matching change. Adding, moving, connecting, disconnecting, amp, pan, mute and
 * solo are published here, while the engine tells removal and renaming itself. Attribute values
 * are written under the song lock, together with the plug-in call that applies them.
 */
#include "core/edits/MachineEdits.h"

#include "core/session/ChangeStream.h"

#include <graph/CurrentMachine.h>
#include <hostmachine/HostMachine.h>
#include <notify/EditorNotify.h>
#include <song/Song.h>

#include <algorithm>

namespace {

SongChange ConnectionChange(const CHostMachine* source, const CHostMachine* destination)
{
    // A ConnectionChanged change carries the source as its machine and the destination in other.
    SongChange change = MachineChange(ChangeKind::ConnectionChanged, source);
    change.other = destination;
    return change;
}

}  // namespace

bool CMachineEdits::Contains(const CHostMachine* machine) const
{
    // The list is only searched here; a null machine gives false.
    const auto& machines = const_cast<CSong&>(song).Machines();
    return machine && std::find(machines.begin(), machines.end(), machine) != machines.end();
}

CHostMachine* CMachineEdits::AddMachine(const CMachineType& type, const std::string& name, float x, float y)
{
    // When the song makes no machine, nothing is published.
    CHostMachine* machine = song.NewMachine(type, name);
    if (!machine)
        return nullptr;
    // The position is set before MachineAdded is published, so listeners see the machine already
    // placed.
    machine->x = x;
    machine->y = y;
    changes.Publish(MachineChange(ChangeKind::MachineAdded, machine));
    return machine;
}

bool CMachineEdits::RemoveMachine(CHostMachine* machine)
{
    // The master can be neither removed nor renamed.
    if (!Contains(machine) || machine->GetType() == MachineKindMaster)
        return false;
    // The engine tells MachineRemoving while it deletes.
    return song.RemoveMachine(machine);
}

bool IsValidMachineName(const CSong& song, const CHostMachine* machine, const std::string& name)
{
    // Names that are empty, equal to the master type name, or held by another machine are refused;
    // a machine's own current name passes.
    if (name.empty() || name == MasterTypeName)
        return false;
    const CHostMachine* holder = song.FindMachine(name);
    return !holder || holder == machine;
}

bool CMachineEdits::RenameMachine(CHostMachine* machine, const std::string& name)
{
    if (!Contains(machine) || machine->GetType() == MachineKindMaster)
        return false;
    if (!IsValidMachineName(song, machine, name)) {
        // A refused name is reported to the user through the song's notify before false is
        // returned.
        song.Notify().PostMessage(InvalidMachineNameText, "Quom");
        return false;
    }
    // Renaming to the same name succeeds without calling Rename, so no MachineRenamed is told.
    if (name != machine->GetName())
        machine->Rename(name);  // the engine tells MachineRenamed
    return true;
}

void CMachineEdits::MoveMachine(CHostMachine* machine, float x, float y)
{
    if (!Contains(machine))
        return;
    machine->x = x;
    machine->y = y;
    changes.Publish(MachineChange(ChangeKind::MachineMoved, machine));
}

bool CMachineEdits::Connect(CHostMachine* source, CHostMachine* destination, int pan)
{
    if (!Contains(source) || !Contains(destination))
        return false;
    // The pan is clamped to 0..ConnectionPanRight before connecting; a failed connect publishes
    // nothing.
    if (!ConnectMachines(source, destination, std::clamp(pan, 0, ConnectionPanRight)))
        return false;
    changes.Publish(ConnectionChange(source, destination));
    return true;
}

bool CMachineEdits::Disconnect(CHostMachine* source, CHostMachine* destination)
{
    if (!Contains(source) || !Contains(destination) || !DisconnectMachines(source, destination))
        return false;
    changes.Publish(ConnectionChange(source, destination));
    return true;
}

void CMachineEdits::SetAmp(CMachineConnection& connection, int amp)
{
    // The amp is clamped to 0..ConnectionAmpUnity; the relaxed store makes only this value visible
    // to other threads and orders no other write. The connection's machines are not checked with
    // Contains.
    connection.amp.store(std::clamp(amp, 0, ConnectionAmpUnity), std::memory_order_relaxed);
    changes.Publish(ConnectionChange(connection.source, connection.destination));
}

void CMachineEdits::SetPan(CMachineConnection& connection, int pan)
{
    connection.pan.store(std::clamp(pan, 0, ConnectionPanRight), std::memory_order_relaxed);
    changes.Publish(ConnectionChange(connection.source, connection.destination));
}

void CMachineEdits::SetMute(CHostMachine* machine, bool mute)
{
    if (!Contains(machine))
        return;
    machine->SetUserMute(mute);
    changes.Publish(MachineChange(ChangeKind::MachineMuteChanged, machine));
}

bool CMachineEdits::SetSolo(CHostMachine* machine)
{
    // Null is allowed and passed on to SetSoloMachine; a non-null machine must be in the song.
    if (machine && !Contains(machine))
        return false;
    if (!song.SetSoloMachine(machine))
        return false;
    // A null machine in the change means the mute state of any machine may have changed.
    changes.Publish(MachineChange(ChangeKind::MachineMuteChanged, nullptr));
    return true;
}

void CMachineEdits::UnmuteAll()
{
    // The solo is cleared first, then each user mute, and a single change is published for all of
    // them.
    song.SetSoloMachine(nullptr);
    for (CHostMachine* machine : song.Machines())
        machine->SetUserMute(false);
    changes.Publish(MachineChange(ChangeKind::MachineMuteChanged, nullptr));
}

bool CMachineEdits::SetAttributes(CHostMachine* machine, const std::vector<int>& values)
{
    if (!Contains(machine))
        return false;
    const CMachineDesc* desc = machine->GetDesc();
    CMachinePlugin* plugin = machine->GetPlugin();
    // When the lock cannot be taken, no value is written and false is returned.
    if (!song.Lock())
        return false;
    // The plug-in may read its attributes while it renders: they change
    // under the lock, together with the call that applies them.
    for (int i = 0; i < desc->numAttributes; ++i) {
        const CAttributeDesc& attribute = *desc->attributes[i];
        // A shorter values vector leaves the remaining attributes at their defaults, and extra
        // values are ignored; an out-of-range value also becomes the default.
        int value = i < static_cast<int>(values.size()) ? values[static_cast<size_t>(i)] : attribute.defaultValue;
        if (value < attribute.minValue || value > attribute.maxValue)
            value = attribute.defaultValue;
        // Without a value array, the values are not stored, but ApplyAttributes is still called.
        if (plugin->attributeValues)
            plugin->attributeValues[i] = value;
    }
    // This machine is made current before the plug-in call.
    SetCurrentMachine(machine);
    plugin->ApplyAttributes();
    song.Unlock();
    return true;
}

void CMachineEdits::RunCommand(CHostMachine* machine, int index)
{
    // A command for a machine no longer in the song is dropped.
    if (Contains(machine))
        machine->RunCommand(index);
}

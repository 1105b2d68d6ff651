/*
 * Binds and unbinds MIDI controllers to machine parameters through the session's MIDI input, then
 * publishes MidiBindingsChanged. Both edits first need an open input device and a machine still in
 * the song. They publish only when both hold and, for Bind, when the input also accepts the
 * binding.
 */
#include "core/edits/MidiBindingEdits.h"

#include "core/edits/MachineEdits.h"
#include "core/session/SongSession.h"

#include <midi/MidiControllerBinding.h>
#include <midi/MidiInput.h>

bool CMidiBindingEdits::Bind(const MidiControllerBinding& controller, CHostMachine* machine, int group, int track,
                             int parameter)
{
    CMidiInput* input = OpenInput();
    if (!input || !InSong(machine) || !input->BindController(controller, machine, group, track, parameter))
        return false;
    Publish(machine, controller.channel, controller.controller);
    return true;
}

void CMidiBindingEdits::UnbindAll(const CHostMachine* machine)
{
    CMidiInput* input = OpenInput();
    if (!input || !InSong(machine))
        return;
    input->UnbindMachine(machine);
    // No single channel or controller applies when every binding of the machine goes, so -1 is
    // published for both.
    Publish(machine, -1, -1);
}

CMidiInput* CMidiBindingEdits::OpenInput() const
{
    CMidiInput* input = session.MidiInput();
    return input && input->IsOpen() ? input : nullptr;
}

bool CMidiBindingEdits::InSong(const CHostMachine* machine) const
{
    return machine && session.HasSong() && session.Machines().Contains(machine);
}

void CMidiBindingEdits::Publish(const CHostMachine* machine, int channel, int controller)
{
    SongChange change = ValueChange(ChangeKind::MidiBindingsChanged, channel, controller);
    change.machine = machine;
    session.Changes().Publish(change);
}

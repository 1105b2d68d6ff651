// MIDI controllers bound to machine parameters (the Parameters dialog's
// menu). Each edit publishes MidiBindingsChanged, so that every view hears
// of it.
//
// Thread rule: the bindings belong to the MIDI input and are guarded by its
// own lock, which its dispatch thread takes under the song lock while it
// hands a controller out; an edit takes that lock alone, so a controller
// meets a binding whole or not at all.
#pragma once

class CHostMachine;
class CMidiInput;
class CSongSession;
struct MidiControllerBinding;

class CMidiBindingEdits {
public:
    explicit CMidiBindingEdits(CSongSession& session) : session(session) {}

    // User-interface thread, with or without the song lock. The controller
    // moves the machine's value (group, track, parameter as
    // CHostMachine::SetParameterValue has them). Only while a MIDI input
    // device is open and the machine is in the song; false (nothing
    // published) otherwise, or for a channel or controller outside the
    // input's ranges. A binding that is there already stays as it is.
    bool Bind(const MidiControllerBinding& controller, CHostMachine* machine, int group, int track, int parameter);
    // User-interface thread, with or without the song lock. Every binding
    // of the machine goes. Nothing is bound while no device is open: then,
    // or for a machine not in the song, nothing is published.
    void UnbindAll(const CHostMachine* machine);

private:
    // The session's MIDI input while its device is open, else null.
    CMidiInput* OpenInput() const;
    bool InSong(const CHostMachine* machine) const;
    void Publish(const CHostMachine* machine, int channel, int controller);

    CSongSession& session;
};

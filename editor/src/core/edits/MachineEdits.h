// Edits of the machine graph: machines made, removed, renamed and moved,
// connections made and removed and their amp and pan, mute and solo,
// attributes and plug-in commands. Each applies its thread rule here and
// publishes what changed. User-interface thread only.
//
// Thread rules: making, removing and connecting machines take the song lock
// (inside the engine); a rename changes what only this thread reads; amp,
// pan, mute and solo are single atomic stores the player takes at its next
// block; positions are read by this thread alone; attributes are stored and
// applied under the song lock.
#pragma once

#include <string>
#include <vector>

class CChangeStream;
class CHostMachine;
class CSong;
struct CMachineConnection;
struct CMachineType;

class CMachineEdits {
public:
    CMachineEdits(CSong& song, CChangeStream& changes) : song(song), changes(changes) {}

    // A new, fully initialised machine at (x, y); null when the name is
    // empty or taken ("Invalid name" is told) or the type makes no machine.
    CHostMachine* AddMachine(const CMachineType& type, const std::string& name, float x, float y);
    // Any machine but the master, with its tracks, patterns and connections.
    bool RemoveMachine(CHostMachine* machine);
    // False, telling "Invalid name", for an empty name, another machine's
    // name (in any letter case) or "Master"; the master keeps its name.
    bool RenameMachine(CHostMachine* machine, const std::string& name);
    void MoveMachine(CHostMachine* machine, float x, float y);

    // False (nothing told) when the engine refuses; see ConnectMachines.
    bool Connect(CHostMachine* source, CHostMachine* destination, int pan);
    bool Disconnect(CHostMachine* source, CHostMachine* destination);
    // Clamped to 0..16384 and 0..32768.
    void SetAmp(CMachineConnection& connection, int amp);
    void SetPan(CMachineConnection& connection, int pan);

    void SetMute(CHostMachine* machine, bool mute);
    // A generator, or null for none.
    bool SetSolo(CHostMachine* machine);
    // No solo and no machine muted.
    void UnmuteAll();

    // Stores every value (each kept in its attribute's range, else its
    // default) and applies them once. False when the song lock was not had.
    bool SetAttributes(CHostMachine* machine, const std::vector<int>& values);
    void RunCommand(CHostMachine* machine, int index);

    // Whether the machine is (still) in the song.
    bool Contains(const CHostMachine* machine) const;

private:
    CSong& song;
    CChangeStream& changes;
};

// The name check of RenameMachine, for dialogs that check before they close.
bool IsValidMachineName(const CSong& song, const CHostMachine* machine, const std::string& name);

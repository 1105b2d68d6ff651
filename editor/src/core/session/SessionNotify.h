// The session's ear on the engine: what the engine tells the editor becomes
// changes on the stream, and messages for the user go on to the message
// sink the application gave.
#pragma once

#include <notify/EditorNotify.h>

class CChangeStream;
class CMachineEditorStates;

class CSessionNotify final : public CEditorNotify {
public:
    CSessionNotify(CChangeStream& changes, CMachineEditorStates& states, CEditorNotify* messages)
        : changes(changes), states(states), messages(messages)
    {
    }

    // The engine calls these on the user-interface thread, where machines
    // are made, renamed, connected and deleted.
    void MachineRenamed(CHostMachine& machine, std::string_view oldName) override;
    void MachineDeleted(CHostMachine& machine) override;
    void ColumnsRemoved(CHostMachine& machine) override;
    void ParameterLayoutChanged(CHostMachine& machine) override;
    // Any thread; passed on as it is.
    void PostMessage(std::string_view text, std::string_view caption) override;

private:
    CChangeStream& changes;
    CMachineEditorStates& states;
    CEditorNotify* messages;
};

/*
 * Turns the engine's machine notifications into published changes on the stream, and forwards user
 * messages to the application's sink when one was given.
 */
#include "core/session/SessionNotify.h"

#include "core/session/ChangeStream.h"
#include "core/session/MachineEditorStates.h"

void CSessionNotify::MachineRenamed(CHostMachine& machine, std::string_view)
{
    changes.Publish(MachineChange(ChangeKind::MachineRenamed, &machine));
}

void CSessionNotify::MachineDeleted(CHostMachine& machine)
{
    // The change is published first, so views drop the machine while its editor state still
    // exists; the state is forgotten afterwards.
    changes.Publish(MachineChange(ChangeKind::MachineRemoving, &machine));
    states.Forget(&machine);
}

void CSessionNotify::ColumnsRemoved(CHostMachine& machine)
{
    changes.Publish(MachineChange(ChangeKind::ColumnsRemoving, &machine));
}

void CSessionNotify::ParameterLayoutChanged(CHostMachine& machine)
{
    changes.Publish(MachineChange(ChangeKind::ParameterLayoutChanged, &machine));
}

void CSessionNotify::PostMessage(std::string_view text, std::string_view caption)
{
    if (messages)
        messages->PostMessage(text, caption);
}

/*
 * Offers a command id to the active view and then to the other targets in the order they were
 * added, stopping at the first that accepts it; state queries follow the same order.
 */
#include "core/commands/CommandRouter.h"

#include <algorithm>

void CCommandRouter::RemoveTarget(ICommandTarget* target)
{
    // The active view is cleared as well, so neither Execute nor Update calls a removed target.
    std::erase(targets, target);
    if (activeView == target)
        activeView = nullptr;
}

bool CCommandRouter::Execute(int id)
{
    if (activeView && activeView->OnCommand(id))
        return true;
    // A copy: a command may add or remove targets.
    std::vector<ICommandTarget*> order = targets;
    return std::any_of(order.begin(), order.end(), [id](ICommandTarget* t) { return t->OnCommand(id); });
}

CommandState CCommandRouter::Update(int id)
{
    CommandState state;
    if (activeView && activeView->UpdateCommand(id, state))
        return state;
    for (ICommandTarget* target : targets) {
        // The state is reset for each target, so one that set fields but returned false leaves
        // nothing in the next target's answer.
        state = CommandState{};
        if (target->UpdateCommand(id, state))
            return state;
    }
    // This is also the answer when there is no active view and no target.
    return CommandState{false, false};
}

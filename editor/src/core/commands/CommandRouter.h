// The studio's one command layer: a menu item, toolbar button or key chord
// becomes a command id, offered first to the active view, then to the main
// window and the application, until one takes it. The same order decides
// whether an item is enabled or checked. User-interface thread only.
#pragma once

#include <vector>

struct CommandState {
    bool enabled = true;
    bool checked = false;
};

class ICommandTarget {
public:
    // True when the target took the command.
    virtual bool OnCommand(int id) = 0;
    // True when the target decides the item's state (then state is set).
    virtual bool UpdateCommand(int /*id*/, CommandState& /*state*/) { return false; }

protected:
    ~ICommandTarget() = default;
};

class CCommandRouter {
public:
    // The view whose window is active; null when none is.
    void SetActiveView(ICommandTarget* view) { activeView = view; }
    ICommandTarget* ActiveView() const { return activeView; }
    // Asked after the active view, in the order added.
    void AddTarget(ICommandTarget* target) { targets.push_back(target); }
    void RemoveTarget(ICommandTarget* target);

    // True when someone took it.
    bool Execute(int id);
    // A command nobody decides on is disabled.
    CommandState Update(int id);

private:
    ICommandTarget* activeView = nullptr;
    std::vector<ICommandTarget*> targets;
};

// A menu item's command, run once the menu is done with the event that
// chose it. A command may open a dialog, whose loop would otherwise run
// inside the menu's own mouse or key handling; and a deferred delete that
// loop runs may take the menu (or the window the command belongs to) away
// under the handler still running in it.
#pragma once

#include <functional>

class QAction;
class QObject;

// On the action's trigger the command is queued to context; it is dropped
// when context is gone by then.
void ConnectMenuCommand(QAction* action, QObject* context, std::function<void()> command);

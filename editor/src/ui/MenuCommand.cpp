/*
 * Defers a menu action's command to the event queue of context.
 */
#include "ui/MenuCommand.h"

#include <QAction>
#include <QMetaObject>

void ConnectMenuCommand(QAction* action, QObject* context, std::function<void()> command)
{
    QObject::connect(action, &QAction::triggered, context, [context, command = std::move(command)] {
        // The call is queued even on the same thread, so the command runs only after triggered has
        // returned.
        QMetaObject::invokeMethod(context, command, Qt::QueuedConnection);
    });
}

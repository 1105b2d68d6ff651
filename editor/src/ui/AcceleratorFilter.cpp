/*
 * Catches key events on the application before widgets see them and sends the table's chords to
 * the command router. A key is considered only when its widget is in the main window or in a
 * modeless tool window that the main window owns. Both the shortcut override and the key press of
 * a chord are consumed, but the command runs only on the key press, followed by afterCommand.
 */
#include "ui/AcceleratorFilter.h"

#include "core/commands/Accelerators.h"
#include "core/commands/CommandRouter.h"
#include "ui/KeyTranslator.h"

#include <QKeyEvent>
#include <QWidget>

CAcceleratorFilter::CAcceleratorFilter(const CAcceleratorTable& table, CCommandRouter& router, QWidget& window,
                                       std::function<void()> afterCommand)
    : QObject(&window), table(table), router(router), window(window), afterCommand(std::move(afterCommand))
{
}

bool CAcceleratorFilter::eventFilter(QObject* watched, QEvent* event)
{
    QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    // own is true for widgets in the main window; a tool window passes only the commands the table
    // allows there.
    const bool own = widget->window() == &window;
    if (!own && !IsToolWindow(*widget->window()))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    int command = table.Find(TranslateKey(*key));
    // A negative command means the key is no chord of the table.
    if (command < 0 || (!own && !table.InToolWindows(command)))
        return false;
    // Claiming the override keeps Qt's own shortcuts out; the key press
    // that follows runs the command.
    event->accept();
    if (type == QEvent::KeyPress) {
        // A disabled command is still consumed, so the key does nothing rather than reaching the
        // view.
        if (router.Update(command).enabled)
            router.Execute(command);
        if (afterCommand)
            afterCommand();
    }
    return true;
}

bool CAcceleratorFilter::IsToolWindow(const QWidget& top) const
{
    const Qt::WindowType type = top.windowType();
    // Modal windows and windows of other types get no chords.
    if ((type != Qt::Dialog && type != Qt::Tool && type != Qt::Window) || top.isModal())
        return false;
    // Walks the parent chain so a tool window owned through another window still counts.
    for (const QWidget* owner = top.parentWidget(); owner; owner = owner->parentWidget()) {
        if (owner == &window)
            return true;
    }
    return false;
}

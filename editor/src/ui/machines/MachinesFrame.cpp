/*
 * Wraps the machines view in a song frame titled "Machines", without system menu, maximised
 * whenever it is activated.
 */
#include "ui/machines/MachinesFrame.h"

#include "ui/machines/MachinesView.h"

CMachinesFrame::CMachinesFrame(CMachinesView* view, QWidget* parent)
    : CSongFrame("Machines", view, parent), view(view)
{
    view->setObjectName("Machines");
    setSystemMenu(nullptr);
    connect(this, &QMdiSubWindow::aboutToActivate, this, [this] {
        if (!isMaximized())
            showMaximized();
    });
}

#include "ui/SongFrame.h"

#include <QCloseEvent>
#include <QMdiArea>

CSongFrame::CSongFrame(const QString& title, QWidget* view, QWidget* parent) : QMdiSubWindow(parent)
{
    setWidget(view);
    setWindowTitle(title);
}

void CSongFrame::closeEvent(QCloseEvent* event)
{
    event->ignore();
    // The area maximises a window that changes state while another one is
    // maximised and active, so the window becomes the active one first.
    if (QMdiArea* area = mdiArea(); area && area->activeSubWindow() != this)
        area->setActiveSubWindow(this);
    showMinimized();
}

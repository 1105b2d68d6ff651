#include "ui/startup/PaintAtOnce.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <QWindow>

namespace {

// A window manager maps a new window well within this; without one the
// server does it at once.
constexpr int ExposeWaitMs = 2000;
constexpr auto StartupEvents = QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers;

bool WaitsForExposure(const QWidget* window)
{
    const QWindow* handle = window ? window->windowHandle() : nullptr;
    return handle && window->isVisible() && !handle->isExposed();
}

}  // namespace

void PaintAtOnce(QWidget& window)
{
    // A timer run meanwhile may take the window away.
    QPointer<QWidget> shown(&window);
    QElapsedTimer waited;
    waited.start();
    while (WaitsForExposure(shown) && waited.elapsed() < ExposeWaitMs) {
        // The window system tells of the exposure through an event.
        QCoreApplication::processEvents(StartupEvents);
        if (WaitsForExposure(shown))
            QThread::msleep(2);
    }
    if (shown && shown->isVisible())
        shown->repaint();
}

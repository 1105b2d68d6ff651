// Preloaded into the installed studio by scripts/check-install. It closes the
// tip of the day that the first start shows. Once the main window is up
// alone it presses Play and waits until the song's position on the time bar
// moves, which only the player's ticks through the audio driver can do, then
// closes the window and answers No when asked to save. Any other
// message box, or a position that does not move in time, ends the program
// with exit code 3.
#include "ui/TimeBar.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QToolBar>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int TimeAllowedMs = 60000;

[[noreturn]] void Fail(const QString& why)
{
    std::fprintf(stderr, "studio check: %s\n", qPrintable(why));
    std::fflush(stderr);
    std::_Exit(3);
}

QMainWindow* MainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<QMainWindow*>(widget); window && window->isVisible())
            return window;
    return nullptr;
}

// The time bar is the one plain widget on the toolbar named "TimeBar".
const CTimeBar* TimeBar(QMainWindow& window)
{
    auto* bar = window.findChild<QToolBar*>("TimeBar");
    if (!bar)
        return nullptr;
    for (QWidget* child : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->metaObject() == &QWidget::staticMetaObject)
            return static_cast<const CTimeBar*>(child);
    return nullptr;
}

// A user can press Play only when the start-up is over: the song named on the
// command line is loaded (its "Opening" window runs the event loop while it
// comes up) and no other window is on the screen.
bool OnlyWindowUp(const QMainWindow& window)
{
    if (QApplication::activeModalWidget())
        return false;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget != &window && widget->isVisible() && !qobject_cast<const QMenu*>(widget))
            return false;
    return true;
}

QAction* PlayAction(QMainWindow& window)
{
    for (QAction* action : window.findChildren<QAction*>())
        if (action->text() == "Play")
            return action;
    return nullptr;
}

void Step()
{
    static QElapsedTimer clock;
    static QString startPosition;
    static bool playing = false;
    static bool closing = false;
    if (!clock.isValid())
        clock.start();
    if (clock.elapsed() > TimeAllowedMs)
        Fail(closing ? "the studio did not close" : playing ? "the song's position did not move"
                                                            : "no main window with a time bar and Play");
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget);
            dialog && dialog->isVisible() && dialog->windowTitle() == "Tip of the Day") {
            // The tip of the day comes at the first start; a user closes it.
            dialog->reject();
            return;
        }
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
            // The studio asks about every song it closes.
            QAbstractButton* no = box->button(QMessageBox::No);
            if (!closing || !no || !box->text().startsWith("Save changes"))
                Fail("the studio said: " + box->text());
            no->click();
            return;
        }
    if (closing)
        return;
    QMainWindow* window = MainWindow();
    const CTimeBar* time = window ? TimeBar(*window) : nullptr;
    QAction* play = window ? PlayAction(*window) : nullptr;
    if (!time || !play || time->Text(1).isEmpty())
        return;
    if (!playing) {
        if (!OnlyWindowUp(*window))
            return;
        startPosition = time->Text(1);
        play->trigger();
        playing = true;
        return;
    }
    if (time->Text(1) == startPosition)
        return;
    std::fprintf(stderr, "studio check: played from \"%s\" to \"%s\"\n", qPrintable(startPosition),
                 qPrintable(time->Text(1)));
    std::fflush(stderr);
    // Closed from the event loop: the save question's own loop must let this
    // timer run again.
    closing = true;
    QTimer::singleShot(0, window, [window] { window->close(); });
}

void StartChecking()
{
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [] { Step(); });
    timer->start(50);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartChecking)

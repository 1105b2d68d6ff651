/*
 * Drives menus and modal dialogs with real mouse and key events, so tests follow the path a user's
 * input takes. RightClick, MenuKey and OpenBarMenu deliver input and then return whatever popup Qt
 * reports as active. ClickItem clicks an action at its geometry and recurses into submenus split
 * on SubmenuMark. A DialogAnswerer polls every 10 ms and hands the closures built by the
 * DialogAnswer factories, one per dialog and in order, to each modal widget it finds. StudioGoesOn
 * and CloseStudio check afterwards that the session still edits and plays, then close the main
 * window.
 */
#include "MenuTestSupport.h"

#include "TestApp.h"

#include "core/edits/MachineEdits.h"
#include "core/edits/TransportEdits.h"
#include "core/session/SongSession.h"
#include "ui/CommandIds.h"
#include "ui/MainFrame.h"
#include "ui/TimeBar.h"

#include <registry/MachineTypeRegistry.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMetaObject>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Mouse input through the window, as the platform hands it to Qt: this is
// where a right button becomes a context-menu event.
void ClickThroughWindow(QWidget* widget, Qt::MouseButton button, QPoint at)
{
    QWindow* window = widget->window()->windowHandle();
    // Widget coordinates go to global and back into the top-level window's frame, because the
    // events are posted to the QWindow, not to the widget.
    const QPoint inWindow = window->mapFromGlobal(widget->mapToGlobal(at));
    QTest::mousePress(window, button, {}, inWindow);
    QTest::mouseRelease(window, button, {}, inWindow);
}

// Null when nothing is open or the active popup is not a QMenu; callers pass this on as their "no
// popup" result.
QMenu* ShownPopup() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

// Drops every ampersand, so "&Yes" and "Yes" compare equal.
QString Plain(QString text) { return text.remove('&'); }

}  // namespace

QMenu* RightClick(QWidget* widget, QPoint at)
{
    ClickThroughWindow(widget, Qt::RightButton, at);
    return ShownPopup();
}

QMenu* MenuKey(QWidget* widget)
{
    // The platform turns the menu key into this event for the focus widget.
    QWidget* target = widget->focusWidget() ? widget->focusWidget() : widget;
    QTest::keyPress(target, Qt::Key_Menu);
    // The keyboard reason and the centre point, in local and in global form, are what a
    // key-triggered context menu carries.
    QContextMenuEvent event(QContextMenuEvent::Keyboard, target->rect().center(),
                            target->mapToGlobal(target->rect().center()));
    QApplication::sendEvent(target, &event);
    QTest::keyRelease(target, Qt::Key_Menu);
    return ShownPopup();
}

bool ClickItem(QMenu* menu, const QString& text)
{
    if (!menu || !menu->isVisible())
        return false;
    // Example: "Recent File > &1 a.qsx" gives slash 11 and head "Recent File"; after the
    // three-character mark is skipped, "&1 a.qsx" is left for the submenu.
    const qsizetype slash = text.indexOf(SubmenuMark);
    const QString head = slash < 0 ? text : text.left(slash);
    for (QAction* action : menu->actions()) {
        // The text before a shortcut's tab is enough.
        if (action->isSeparator() || (action->text() != head && action->text().section('\t', 0, 0) != head))
            continue;
        // The first matching action decides: a disabled match ends the search with false rather
        // than looking on for an enabled one.
        if (!action->isEnabled())
            return false;
        // Clicked at the centre of the action's rectangle through the menu's own window, so the
        // popup handles it as a real click.
        ClickThroughWindow(menu, Qt::LeftButton, menu->actionGeometry(action).center());
        if (slash < 0)
            return true;
        // A click on a submenu's item opens the submenu.
        QMenu* sub = action->menu();
        // Waits up to 5 s for the submenu to show; each further mark in the text recurses one
        // level deeper.
        if (!sub || !TestStudio::RunUntil([&] { return sub->isVisible(); }, 5000))
            return false;
        return ClickItem(sub, text.mid(slash + SubmenuMark.size()));
    }
    return false;
}

std::vector<QString> ItemTexts(const QMenu* menu)
{
    std::vector<QString> texts;
    // Texts are kept raw, with mnemonic marks and shortcut tabs; submenu actions are listed but
    // not entered.
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            texts.push_back(action->text());
    return texts;
}

DialogAnswer PressKey(int key)
{
    return [key](QWidget* dialog) {
        QWidget* target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
        QTest::keyClick(target, static_cast<Qt::Key>(key));
    };
}

DialogAnswer ClickButton(const QString& text)
{
    return [text](QWidget* dialog) {
        // Only visible buttons among all descendants count, and the first match wins.
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
            if (button->isVisible() && Plain(button->text()) == Plain(text)) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        // With no matching button, the failure is recorded and the dialog is closed, so its modal
        // loop ends instead of stalling the test.
        ADD_FAILURE() << "no button " << text.toStdString() << " in " << dialog->windowTitle().toStdString();
        dialog->close();
    };
}

DialogAnswer TypeAndEnter(const QString& text)
{
    return [text](QWidget* dialog) {
        QWidget* target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
        // In place of what the field holds, as after a triple click.
        if (auto* edit = qobject_cast<QLineEdit*>(target))
            edit->selectAll();
        // keyClicks types one character at a time; when the line edit's text is selected, the
        // first character replaces it.
        QTest::keyClicks(target, text);
        QTest::keyClick(target, Qt::Key_Return);
    };
}

DialogAnswer Then(std::function<void(QWidget*)> before, DialogAnswer answer)
{
    // Both functions are moved into the closure, so it owns them and can outlive the arguments.
    return [before = std::move(before), answer = std::move(answer)](QWidget* dialog) {
        before(dialog);
        answer(dialog);
    };
}

DialogAnswerer::DialogAnswerer(std::vector<DialogAnswer> answers)
    : answers(std::move(answers)), timer(std::make_unique<QTimer>())
{
    // Polled: the dialog runs its own loop, in which this timer fires.
    timer->setInterval(10);
    // The lambda captures this; the answerer owns the timer, and the timer is destroyed with it,
    // so the timer never fires on a dead object.
    QObject::connect(timer.get(), &QTimer::timeout, [this] { Look(); });
    timer->start();
}

DialogAnswerer::~DialogAnswerer() = default;

void DialogAnswerer::Look()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) {
        // Clearing here also covers a hidden dialog that has not been deleted, which the QPointer
        // alone would still hold.
        answered = nullptr;
        return;
    }
    // One answer per dialog: wait until the answered one has gone.
    if (modal == answered || next >= answers.size())
        return;
    // Reached only while an answer is left. Once all answers are used, later dialogs stay open, so
    // WaitUntilAnswered keeps seeing a modal and returns false after 10 s.
    answered = modal;
    // Titles are recorded in answer order, one per answered dialog.
    titles.push_back(modal->windowTitle().toStdString());
    // Given from a queued call, not from this timer: an answer that opens
    // a further dialog runs that one's loop, and the timer must still fire.
    QMetaObject::invokeMethod(
        modal, [answer = answers[next++], modal] { answer(modal); }, Qt::QueuedConnection);
}

bool DialogAnswerer::WaitUntilAnswered()
{
    return TestStudio::RunUntil(
        [&] {
            // Flushing deferred deletes on each poll destroys a dialog awaiting deleteLater before
            // the modal check.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QWidget* modal = QApplication::activeModalWidget();
            return AllAnswered() && !(modal && modal->isVisible());
        },
        10000);
}

DialogAnswer NoteText(QString& text, DialogAnswer answer)
{
    // The string is captured by reference, so the caller's QString must outlive the answer.
    return [&text, answer](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        text = box ? box->text() : QString("(no message box)");
        answer(dialog);
    };
}

QMenu* OpenBarMenu(CMainFrame& frame, const QString& title)
{
    QMenuBar* bar = frame.menuBar();
    for (QAction* action : bar->actions()) {
        // Compared against the raw text, mnemonic marks included.
        if (action->text() != title)
            continue;
        QWindow* window = frame.windowHandle();
        // Mapped through global coordinates into the frame's window, as in ClickThroughWindow, and
        // clicked at the title's centre.
        const QPoint at = window->mapFromGlobal(bar->mapToGlobal(bar->actionGeometry(action).center()));
        QTest::mouseClick(window, Qt::LeftButton, {}, at);
        return ShownPopup();
    }
    return nullptr;
}

bool StudioGoesOn(CQuomApp& app)
{
    CSongSession& session = app.Session();
    const CMachineType* type = session.MachineTypes().FindMachineType("Test Effect");
    // A missing type, a failed add or a failed remove returns false before playback is touched.
    CHostMachine* made = type ? session.Machines().AddMachine(*type, "Goes on", 0.9f, 0.9f) : nullptr;
    if (!made || !session.Machines().RemoveMachine(made))
        return false;
    CMainFrame& frame = *app.MainFrame();
    const QString before = frame.TimeBar()->Text(1);
    frame.Action(cmd::Play)->trigger();
    const bool moved = TestStudio::RunUntil([&] { return frame.TimeBar()->Text(1) != before; });
    // Pause is triggered whether or not the time moved, so the song never keeps playing after the
    // check.
    frame.Action(cmd::Pause)->trigger();
    if (!moved)
        ADD_FAILURE() << "the song's time stays at " << before.toStdString();
    return moved;
}

bool CloseStudio(CQuomApp& app)
{
    // Created before close, so its timer is already running when the save question's modal loop
    // starts.
    DialogAnswerer save({ClickButton("No")});
    const bool closed = app.MainFrame()->close();
    // True only if the window accepted the close and the single answer was used; a close with no
    // question asked counts as a failure.
    return closed && save.AllAnswered();
}

// The user's own path through menus and dialogs: a real right-click or the
// menu key opens a context menu, a real click on the popup chooses its
// item, and a watcher answers the modal dialog that the command opens the
// way a hand would, with a click on a button or a key.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMenu;
class QTimer;

// A right-click on the widget at the point (press and release, through the
// window as the platform delivers them); the popup it opened, or null.
QMenu* RightClick(QWidget* widget, QPoint at);
// The keyboard's context-menu key on the widget; the popup, or null.
QMenu* MenuKey(QWidget* widget);
// Clicks the item of the shown popup whose text is given (the text before
// a shortcut's tab is enough; "Recent File > &1 a.qsx" walks into a
// submenu). False when no such enabled item is there.
inline const QString SubmenuMark = " > ";
bool ClickItem(QMenu* menu, const QString& text);
// The texts of the popup's items, separators left out.
std::vector<QString> ItemTexts(const QMenu* menu);

// How a modal dialog is answered, given the dialog.
using DialogAnswer = std::function<void(QWidget* dialog)>;
// Presses a key on the dialog (on its focus widget, where a key goes).
DialogAnswer PressKey(int key);
// Clicks the dialog's button with the text (mnemonic marks left out).
DialogAnswer ClickButton(const QString& text);
// Types the text into the dialog's focus widget, then presses Return.
DialogAnswer TypeAndEnter(const QString& text);
// First `before` on the dialog, then `answer`.
DialogAnswer Then(std::function<void(QWidget*)> before, DialogAnswer answer);
// Notes the text of a message box, then answers it.
DialogAnswer NoteText(QString& text, DialogAnswer answer);

// Answers, in order, the modal dialogs that open while it lives; their
// window titles are kept.
class DialogAnswerer {
public:
    explicit DialogAnswerer(std::vector<DialogAnswer> answers);
    ~DialogAnswerer();
    DialogAnswerer(const DialogAnswerer&) = delete;
    DialogAnswerer& operator=(const DialogAnswerer&) = delete;

    // All answers given and every dialog gone, running the event loop
    // (deferred deletions included) for at most 10 s.
    bool WaitUntilAnswered();
    bool AllAnswered() const { return next == answers.size(); }
    const std::vector<std::string>& Titles() const { return titles; }

private:
    void Look();

    std::vector<DialogAnswer> answers;
    size_t next = 0;
    std::vector<std::string> titles;
    // Null once the dialog is gone, even if the next one takes its place.
    QPointer<QWidget> answered;
    std::unique_ptr<QTimer> timer;
};

class CMainFrame;
class CQuomApp;

// Opens a menu of the main window's menu bar with a click on its title; the
// popup, or null.
QMenu* OpenBarMenu(CMainFrame& frame, const QString& title);

// Settings for a studio whose own dialogs answer: no tip of the day at the
// start, which would wait for its OK.
inline constexpr const char* NoTipAtStartup = "[Tip]\nStartUp=1\n";

// The studio goes on after a test's menus and dialogs: an edit still takes
// (a machine made and removed again) and the song plays, its time moving
// on through the driver.
bool StudioGoesOn(CQuomApp& app);
// Closes the studio's main window, answering its save question No.
bool CloseStudio(CQuomApp& app);

// Runs the studio's key chords before any view sees the key: a chord of the
// accelerator table, typed anywhere in the main window, becomes its command
// through the command router (the active view first) and is consumed, even
// while the command is disabled. The main window's modeless tool windows
// (the recorder, the CPU monitor, a machine's parameters) take the chords
// the table allows there, the play keys, so that Play reaches the song
// from them too; every other key stays theirs. Modal dialogs, popups and
// other windows have no chords.
#pragma once

#include <QObject>

#include <functional>

class CAcceleratorTable;
class CCommandRouter;
class QWidget;

class CAcceleratorFilter : public QObject {
public:
    // Installed on the application by the window it serves; afterCommand
    // runs after each command (the window refreshes its items).
    CAcceleratorFilter(const CAcceleratorTable& table, CCommandRouter& router, QWidget& window,
                       std::function<void()> afterCommand);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A window of the studio's own, opened beside the main window and
    // taking keys while the main window goes on.
    bool IsToolWindow(const QWidget& top) const;

    const CAcceleratorTable& table;
    CCommandRouter& router;
    QWidget& window;
    std::function<void()> afterCommand;
};

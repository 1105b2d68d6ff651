// Runs the studio's key chords before any view sees the key: a chord of the
// accelerator table, typed anywhere in the main window, becomes its command
// through the command router (the active view first) and is consumed, even
// while the command is disabled. Dialogs and other windows have no chords.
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
    const CAcceleratorTable& table;
    CCommandRouter& router;
    QWidget& window;
    std::function<void()> afterCommand;
};

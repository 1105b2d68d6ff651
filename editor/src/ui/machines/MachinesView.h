// The machine graph window's view: paints the song's machines and
// connections, hands mouse input to its controller and shows the context
// menus the controller describes. It learns of every change from the change
// stream (through the controller) and repaints. As the active view it takes
// the help command (F1).
#pragma once

#include "core/commands/CommandRouter.h"
#include "core/machines/MachineGraphScene.h"
#include "core/machines/MachinesController.h"

#include <QFont>
#include <QWidget>

#include <string>

class CSongSession;
class IMachineViewPrompts;
class QMenu;

class CMachinesView : public QWidget, public ICommandTarget {
public:
    CMachinesView(CSongSession& session, IMachineViewPrompts& prompts, const std::string& programDirectory,
                  QWidget* parent = nullptr);

    CMachinesController& Controller() { return controller; }
    // The menu for a point of the view, shown at it (not waited for).
    QMenu* ShowContextMenu(QPoint point);

    bool OnCommand(int id) override;
    bool UpdateCommand(int id, CommandState& state) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    IMachineViewPrompts& prompts;
    CMachinesController controller;
    GraphScene scene;
    QFont font;
};

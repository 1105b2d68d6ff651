// The machine graph window's view: paints the song's machines and
// connections, hands mouse input to its controller and shows the context
// menus the controller describes. It learns of every change from the change
// stream (through the controller) and repaints.
#pragma once

#include "core/machines/MachineGraphScene.h"
#include "core/machines/MachinesController.h"

#include <QFont>
#include <QWidget>

#include <string>

class CSongSession;
class IMachineViewPrompts;
class QMenu;

class CMachinesView : public QWidget {
public:
    CMachinesView(CSongSession& session, IMachineViewPrompts& prompts, const std::string& programDirectory,
                  QWidget* parent = nullptr);

    CMachinesController& Controller() { return controller; }
    // The menu for a point of the view, shown at it (not waited for).
    QMenu* ShowContextMenu(QPoint point);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    IMachineViewPrompts& prompts;
    CMachinesController controller;
    GraphScene scene;
    QFont font;
};

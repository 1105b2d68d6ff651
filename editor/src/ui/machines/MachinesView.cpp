#include "ui/machines/MachinesView.h"

#include "core/machines/MachineViewPrompts.h"
#include "ui/CommandIds.h"
#include "ui/MenuCommand.h"
#include "ui/machines/MachineGraphPainter.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace {

GraphPoint PointOf(QPoint p) { return {p.x(), p.y()}; }

}  // namespace

CMachinesView::CMachinesView(CSongSession& session, IMachineViewPrompts& prompts,
                             const std::string& programDirectory, QWidget* parent)
    : QWidget(parent), prompts(prompts), controller(session, prompts, programDirectory),
      font(MachineGraphFont())
{
    // The whole area is painted each time: nothing to erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    controller.redraw = [this] { update(); };
}

void CMachinesView::paintEvent(QPaintEvent*)
{
    controller.BuildScene(scene);
    QPainter painter(this);
    PaintMachineGraph(painter, rect(), scene, font);
}

void CMachinesView::resizeEvent(QResizeEvent* event)
{
    controller.SetSize({width(), height()});
    QWidget::resizeEvent(event);
}

void CMachinesView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const bool connect = (event->modifiers() & Qt::ShiftModifier) || (event->buttons() & Qt::MiddleButton);
    // The widget keeps the mouse while a button is down.
    controller.Press(PointOf(event->position().toPoint()), connect);
}

void CMachinesView::mouseMoveEvent(QMouseEvent* event) { controller.Move(PointOf(event->position().toPoint())); }

void CMachinesView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        controller.Release(PointOf(event->position().toPoint()));
}

void CMachinesView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        controller.DoubleClick(PointOf(event->position().toPoint()));
}

void CMachinesView::contextMenuEvent(QContextMenuEvent* event)
{
    // From the keyboard the menu opens near the top-left corner.
    ShowContextMenu(event->reason() == QContextMenuEvent::Keyboard ? QPoint(5, 5) : event->pos());
    event->accept();
}

QMenu* CMachinesView::ShowContextMenu(QPoint point)
{
    const MachineMenu model = controller.ContextMenu(PointOf(point));
    auto* menu = new QMenu(this);
    menu->setObjectName(QString("MachineMenu%1").arg(static_cast<int>(model.kind)));
    for (const MachineMenuItem& item : model.items) {
        if (item.IsSeparator()) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromStdString(item.text));
        action->setEnabled(item.enabled);
        action->setCheckable(item.checkable);
        action->setChecked(item.checked);
        const int id = item.id;
        // Queued: the dialog a command opens must not run its loop inside
        // the menu's own event, where it would delete the menu under it.
        if (id != 0)
            ConnectMenuCommand(action, this, [this, id] { controller.OnCommand(id); });
    }
    // Deleted once closed, after the event that closed it.
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    menu->popup(mapToGlobal(point));
    return menu;
}

bool CMachinesView::OnCommand(int id)
{
    if (id != cmd::ContextHelp)
        return false;
    prompts.OpenHelpTopic(MachineEditorHelpTopic);
    return true;
}

bool CMachinesView::UpdateCommand(int id, CommandState&) { return id == cmd::ContextHelp; }

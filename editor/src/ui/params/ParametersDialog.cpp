/*
 * Shows one slider row per entry BuildParamRows gives for a machine and keeps the rows in step
 * with the change stream. Rebuild clears, builds, sizes and then refreshes the rows; RefreshRows
 * reads each value from the machine and touches only rows whose value differs from their
 * lastValue. A slider move goes to the session's parameter edits, and the value comes back to the
 * row through the change stream. Detach drops the subscription, the machine and the rows, after
 * which every handler returns at its null-machine check.
 */
#include "ui/params/ParametersDialog.h"

#include "core/edits/MidiBindingEdits.h"
#include "core/edits/ParameterEdits.h"
#include "core/params/ParamDialogLayout.h"
#include "core/session/SongSession.h"
#include "ui/MenuCommand.h"

#include <hostmachine/HostMachine.h>

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QSlider>

namespace {

QRect ToQRect(const ParamRect& r) { return QRect(r.x, r.y, r.width, r.height); }

}  // namespace

CParametersDlg::CParametersDlg(CSongSession& session, CHostMachine* machine, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), session(session), machine(machine)
{
    setObjectName("ParametersDialog");
    // A null machine gives the title "Parameters" and no rows.
    setWindowTitle(machine ? QString::fromStdString(machine->GetName()) : QString("Parameters"));
    subscription = session.Changes().Subscribe([this](const SongChange& change) { OnChange(change); });
    Rebuild();
}

CParametersDlg::~CParametersDlg() { Detach(); }

void CParametersDlg::Detach()
{
    // A zero id means not subscribed, so Detach can run on MachineRemoving and again in the
    // destructor and unsubscribes once.
    if (subscription) {
        session.Changes().Unsubscribe(subscription);
        subscription = 0;
    }
    machine = nullptr;
    ClearRows();
}

void CParametersDlg::OnChange(const SongChange& change)
{
    // Once detached, no change reaches the rows.
    if (!machine)
        return;
    switch (change.kind) {
    case ChangeKind::MachineRemoving:
        if (change.machine == machine)
            Detach();
        break;
    case ChangeKind::ParameterLayoutChanged:
        if (change.machine == machine)
            Rebuild();
        break;
    case ChangeKind::ParameterChanged:
        if (change.machine == machine)
            RefreshRows();
        break;
    case ChangeKind::ConnectionChanged:
        // Here the change's other end is this machine, whose rows may show values of that
        // connection.
        if (change.other == machine)
            RefreshRows();
        break;
    case ChangeKind::ParameterValues:
        // No machine filter: every such pump refreshes, and lastValue keeps unchanged rows
        // untouched.
        RefreshRows();
        break;
    default:
        break;
    }
}

void CParametersDlg::Rebuild()
{
    // New rows start with lastValue -1, so the refresh at the end fills every row whose value is
    // not -1.
    ClearRows();
    BuildRows();
    FitToRows();
    RefreshRows();
}

void CParametersDlg::ClearRows()
{
    for (RowWidgets& row : rows) {
        delete row.label;
        delete row.slider;
        delete row.value;
    }
    rows.clear();
}

void CParametersDlg::BuildRows()
{
    if (!machine)
        return;
    // Each model is moved into its row, out of the vector BuildParamRows returns.
    for (ParamRow& model : BuildParamRows(*machine)) {
        RowWidgets row;
        int i = model.index;
        row.label = new QLabel(QString::fromStdString(model.label), this);
        row.label->setObjectName(QString("ParamLabel%1").arg(i));
        row.label->setGeometry(ToQRect(ParamLabelRect(i)));
        row.slider = new QSlider(Qt::Horizontal, this);
        row.slider->setObjectName(QString("ParamSlider%1").arg(i));
        row.slider->setTickPosition(QSlider::NoTicks);
        // Without a range the slider spans the single value SliderMin.
        row.slider->setRange(model.SliderMin(), model.HasRange() ? model.SliderMax() : model.SliderMin());
        // A range of one value (or none) has nothing to slide.
        row.slider->setEnabled(model.HasRange());
        row.value = new QLabel(this);
        row.value->setObjectName(QString("ParamValue%1").arg(i));
        row.model = std::move(model);
        rows.push_back(row);
        size_t index = rows.size() - 1;
        // The row's index is captured, not a pointer into rows, since rows can reallocate as later
        // rows are added.
        connect(row.slider, &QSlider::valueChanged, this, [this, index](int position) { OnSliderMoved(index, position); });
        row.label->show();
        row.slider->show();
        row.value->show();
    }
    // The label's geometry was fixed above; LayOutRows places only the slider and the value text,
    // which depend on the width.
    LayOutRows(width());
}

void CParametersDlg::FitToRows()
{
    // The dialog is as tall as its rows: it never scrolls.
    resize(ParamDialogWidth, ParamDialogHeight(RowCount()));
    // Laid out here directly, since a hidden dialog gets its resize event only once it is shown.
    LayOutRows(width());
}

void CParametersDlg::LayOutRows(int clientWidth)
{
    for (RowWidgets& row : rows) {
        row.slider->setGeometry(ToQRect(ParamSliderRect(row.model.index, clientWidth)));
        row.value->setGeometry(ToQRect(ParamValueRect(row.model.index, clientWidth)));
    }
}

void CParametersDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    LayOutRows(width());
}

void CParametersDlg::RefreshRows()
{
    if (!machine)
        return;
    for (RowWidgets& row : rows) {
        const ParamRow& m = row.model;
        int value = machine->GetParameterValue(m.group, m.track, m.parameter);
        // An unchanged value leaves the slider and text alone, so a pump with nothing new costs no
        // redraw.
        if (value == row.lastValue)
            continue;
        row.lastValue = value;
        ShowSliderValue(row, value);
        row.value->setText(QString::fromStdString(ParamValueText(*machine, m, value)));
    }
}

void CParametersDlg::ShowSliderValue(RowWidgets& row, int value)
{
    // A position that already means the value stays where it is (a scaled
    // row's round trip may not come back to the same position), and a
    // position set from here is never written back as an edit.
    if (SliderToValue(row.model, row.slider->value()) == value)
        return;
    // Blocked so that valueChanged does not reach OnSliderMoved and write the value back.
    QSignalBlocker quiet(row.slider);
    row.slider->setValue(ValueToSlider(row.model, value));
}

void CParametersDlg::OnSliderMoved(size_t index, int position)
{
    // Rows can be cleared by Detach, so both the machine and the captured index are checked again.
    if (!machine || index >= rows.size())
        return;
    const ParamRow& m = rows[index].model;
    // The text follows at the next refresh.
    session.Parameters().SetValue(machine, m.group, m.track, m.parameter, SliderToValue(m, position));
}

void CParametersDlg::accept()
{
    // Kept: the machine's next Parameters command shows it again.
    setResult(QDialog::Accepted);
    // Only hidden: onClosed is not called, so the owner keeps the dialog.
    hide();
}

void CParametersDlg::reject()
{
    setResult(QDialog::Rejected);
    hide();
    // The owner hears of it only after the dialog is hidden.
    if (onClosed)
        onClosed();
}

void CParametersDlg::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter hide the dialog; every other key, Escape too, goes to QDialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CParametersDlg::contextMenuEvent(QContextMenuEvent* event)
{
    // ParamRowAt maps the y to a row index, negative outside every row.
    int row = ParamRowAt(event->pos().y(), RowCount());
    if (row < 0 || !machine)
        return;
    // Kept for OnMenuCommand, which runs later, once the menu has closed.
    menuRow = row;
    auto* menu = new QMenu(this);
    menu->setObjectName("ParamMenu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    ParamMenu model = BuildParamMenu(session.MidiControllers().Entries());
    QMenu* bind = menu->addMenu(QString::fromStdString(model.bindTitle));
    auto add = [this](QMenu* into, const ParamMenuItem& item) {
        QAction* action = into->addAction(QString::fromStdString(item.text));
        action->setEnabled(item.enabled);
        // Unbind-all sits in the top menu, the controllers in the bind submenu.
        action->setData(item.id);
        int id = item.id;
        // Queued: the menu deletes itself once closed.
        ConnectMenuCommand(action, this, [this, id] { OnMenuCommand(id); });
    };
    for (const ParamMenuItem& item : model.bindItems)
        add(bind, item);
    add(menu, model.unbindAll);
    // The menu key opens the menu at the dialog's corner.
    QPoint at = event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(QPoint(5, 5)) : event->globalPos();
    menu->popup(at);
}

void CParametersDlg::OnMenuCommand(int id)
{
    // Checked again because the dialog may have been detached or rebuilt with fewer rows before
    // the queued command ran.
    if (!machine || menuRow < 0 || menuRow >= RowCount())
        return;
    if (id == ParamUnbindAllId) {
        session.MidiBindings().UnbindAll(machine);
        return;
    }
    const auto& controllers = session.MidiControllers().Entries();
    // A negative index means the id names no controller in the current list.
    int index = ParamBindIndex(id, controllers.size());
    if (index < 0)
        return;
    // Nothing is bound while no MIDI input device is open.
    const ParamRow& m = Row(menuRow);
    session.MidiBindings().Bind(controllers[static_cast<size_t>(index)], machine, m.group, m.track, m.parameter);
}

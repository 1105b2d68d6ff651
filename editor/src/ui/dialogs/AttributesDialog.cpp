/*
 * Lists the machine's attribute rows if the session still holds the machine. Set writes one row's
 * value; OK parses every row's shown value and applies them all together through
 * session.Machines().SetAttributes. The rows vector and the list items share one index, because
 * each item is made from the row at the same position. A change-stream subscription watches for
 * the machine being removed or the song being cleared. When that happens, machine is set to null
 * and the dialog is rejected; after that, accept does nothing.
 */
#include "ui/dialogs/AttributesDialog.h"

#include "core/edits/MachineEdits.h"
#include "core/session/SongSession.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>

namespace {

// The order must match the header labels set below.
enum Column { NameColumn, ValueColumn, MinColumn, MaxColumn, DefaultColumn };

}  // namespace

CAttributesDlg::CAttributesDlg(CSongSession& session, CHostMachine* machine, QWidget* parent)
    : QDialog(parent), session(session), machine(machine)
{
    setObjectName("AttributesDialog");
    setWindowTitle("Attributes");
    list = new QTreeWidget(this);
    list->setObjectName("AttributeList");
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHeaderLabels({"Attribute", "Value", "Min", "Max", "Default"});
    list->setColumnWidth(NameColumn, 126);
    for (int column : {ValueColumn, MinColumn, MaxColumn, DefaultColumn})
        list->setColumnWidth(column, 50);
    // The name column plus four 50-pixel columns plus 8 of margin gives 334 pixels.
    list->setMinimumWidth(126 + 4 * 50 + 8);
    edit = new QLineEdit(this);
    edit->setObjectName("AttributeValue");
    // Only digits are accepted, and an empty text is allowed; what an empty text becomes is
    // decided by AttributeValueFromText.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
    set = new QPushButton("&Set", this);
    // Set does not become the default button when it takes focus, so Enter does not press it.
    set->setAutoDefault(false);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
    ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(set, &QPushButton::clicked, this, [this] { OnSet(); });

    auto* grid = new QGridLayout(this);
    grid->addWidget(list, 0, 0, 1, 2);
    grid->addWidget(buttons, 0, 2);
    grid->addWidget(edit, 1, 0);
    grid->addWidget(set, 1, 1);

    // A null or unknown machine leaves both rows and the list empty.
    if (machine && session.Machines().Contains(machine))
        rows = AttributeRowsOf(*machine);
    for (const AttributeRow& row : rows) {
        auto* item = new QTreeWidgetItem(list);
        item->setText(NameColumn, QString::fromStdString(row.name));
        item->setText(ValueColumn, QString::number(row.value));
        item->setText(MinColumn, QString::number(row.min));
        item->setText(MaxColumn, QString::number(row.max));
        item->setText(DefaultColumn, QString::number(row.defaultValue));
    }
    // Changing the current row copies that row's shown value into the edit, replacing any text
    // typed there.
    connect(list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (current)
            edit->setText(current->text(ValueColumn));
    });
    if (list->topLevelItemCount() > 0)
        list->setCurrentItem(list->topLevelItem(0));
    subscription = session.Changes().Subscribe([this](const SongChange& change) { OnChange(change); });
}

CAttributesDlg::~CAttributesDlg() { session.Changes().Unsubscribe(subscription); }

void CAttributesDlg::OnChange(const SongChange& change)
{
    // The machine going away ends the dialog: nothing is left to apply to.
    bool gone = (change.kind == ChangeKind::MachineRemoving && change.machine == machine) ||
                change.kind == ChangeKind::SongCleared;
    // Checking machine first means the dialog is rejected only once; the null machine then also
    // blocks accept.
    if (gone && machine) {
        machine = nullptr;
        reject();
    }
}

void CAttributesDlg::OnSet()
{
    QTreeWidgetItem* item = list->currentItem();
    // The current item can be unselected, for example after a Ctrl-click; in that case Set does
    // nothing.
    if (!item || !item->isSelected())
        return;
    // The item's position equals its row's index, because the items were made from rows in order.
    const AttributeRow& row = rows[static_cast<size_t>(list->indexOfTopLevelItem(item))];
    // The parsed result is what gets shown. For example, with a range of 0 to 100 and a default of
    // 50, typing 200 shows 50.
    item->setText(ValueColumn, QString::number(AttributeValueFromText(edit->text().toStdString(), row)));
}

void CAttributesDlg::accept()
{
    if (!machine)
        return;
    std::vector<int> values;
    for (size_t i = 0; i < rows.size(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(static_cast<int>(i));
        // Every row is parsed again from its shown text, so values set with Set and values left
        // untouched go through the same rule.
        values.push_back(AttributeValueFromText(item->text(ValueColumn).toStdString(), rows[i]));
    }
    // The wait cursor stays up while SetAttributes may be waiting for the song lock.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool applied = session.Machines().SetAttributes(machine, values);
    QApplication::restoreOverrideCursor();
    // Without the song lock nothing was stored: the values stay to try again.
    if (applied)
        QDialog::accept();
}

void RunAttributesDialog(CSongSession& session, CHostMachine* machine, QWidget* parent)
{
    CAttributesDlg dialog(session, machine, parent);
    dialog.exec();
}

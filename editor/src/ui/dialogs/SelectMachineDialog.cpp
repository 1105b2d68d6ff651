/*
 * Fills a single-selection list with the song's machine names in their sorted order, preselects
 * the remembered one and waits for Enter. Choose writes the selected text into the caller's
 * lastChosen before looking the machine up, so the next dialog preselects that name even when the
 * lookup finds nothing.
 */
#include "ui/dialogs/SelectMachineDialog.h"

#include "core/dialogs/SelectMachineChoice.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QVBoxLayout>

CSelectMachineDlg::CSelectMachineDlg(CSong& song, std::string& lastChosen, QWidget* parent)
    : QDialog(parent), song(song), lastChosen(lastChosen)
{
    setObjectName("SelectMachineDialog");
    setWindowTitle("Select Machine");
    list = new QListWidget(this);
    list->setObjectName("MachineList");
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list);
    // Our own order: the list widget's sorting would put capitals first.
    std::vector<std::string> names = SortedMachineNames(song);
    for (const std::string& name : names)
        list->addItem(QString::fromStdString(name));
    // A negative row means no name matched, and no row is made current.
    int preselected = PreselectedMachine(names, lastChosen);
    if (preselected >= 0)
        list->setCurrentRow(preselected);
}

void CSelectMachineDlg::keyPressEvent(QKeyEvent* event)
{
    // There is no visible OK button to be the default: Enter is taken here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Choose();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CSelectMachineDlg::Choose()
{
    // Cleared first, so that Enter with nothing selected leaves Result null and the dialog open.
    chosen = nullptr;
    QList<QListWidgetItem*> selected = list->selectedItems();
    if (selected.isEmpty())
        return;
    lastChosen = selected.front()->text().toStdString();
    chosen = MachineNamedExactly(song, lastChosen);
    accept();
}

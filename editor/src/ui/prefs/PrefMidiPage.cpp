/*
 * Keeps its own sorted copy of the controller bindings in entries; the tree only mirrors it
 * through ShowEntries. Rename, add and remove each change entries first, then redraw, then mark
 * the page modified. deviceNames holds the port list that Fill showed, so a combo index minus one
 * finds the name Apply sends. ControllerNameDelegate sends name edits to OnRenamed instead of
 * writing the model, so row text changes only through ShowEntries.
 */
#include "ui/prefs/PrefMidiPage.h"

#include "core/prefs/PreferenceEdits.h"
#include "core/prefs/PreferenceLists.h"
#include "core/session/SongSession.h"
#include "ui/EditableRows.h"
#include "ui/dialogs/AddControllerDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

namespace {

// Edits a controller's name in place; a name the settings cannot store
// never reaches the row.
class ControllerNameDelegate : public QStyledItemDelegate {
public:
    ControllerNameDelegate(QObject* parent, std::function<void(int, const std::string&)> renamed)
        : QStyledItemDelegate(parent), renamed(std::move(renamed))
    {
    }
    // Never writes the model: a storable name goes to the callback with its row, and a refused
    // name leaves the row text unchanged.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        auto* line = qobject_cast<QLineEdit*>(editor);
        // Only line-edit editors are handled; any other editor is ignored.
        if (!line)
            return;
        std::string name = line->text().toStdString();
        if (IsStorableControllerName(name))
            renamed(index.row(), name);
    }

private:
    std::function<void(int, const std::string&)> renamed;
};

}  // namespace

CPrefMIDI::CPrefMIDI(CSongSession& session, QWidget* parent) : CPrefPage(parent), session(session)
{
    setObjectName("MidiInputPage");
    devices = new QComboBox(this);
    devices->setObjectName("MidiInputDevice");
    controllers = new QTreeWidget(this);
    controllers->setObjectName("Controllers");
    controllers->setRootIsDecorated(false);
    controllers->setSelectionMode(QAbstractItemView::SingleSelection);
    controllers->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    controllers->setHeaderLabels({"Name", "Channel", "Controller"});
    controllers->setColumnWidth(0, 161);
    controllers->setColumnWidth(1, 60);
    controllers->setColumnWidth(2, 60);
    controllers->header()->setStretchLastSection(false);
    // Edits of the name column go through the delegate to OnRenamed.
    controllers->setItemDelegateForColumn(
        0, new ControllerNameDelegate(this, [this](int row, const std::string& name) { OnRenamed(row, name); }));
    add = new QPushButton("A&dd...", this);
    add->setObjectName("Add");
    remove = new QPushButton("&Remove", this);
    remove->setObjectName("Remove");

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("MIDI input device:", this), 0, 0, 1, 2);
    grid->addWidget(devices, 1, 0, 1, 2);
    grid->addWidget(new QLabel("Controllers:", this), 2, 0, 1, 2);
    grid->addWidget(controllers, 3, 0, 1, 2);
    grid->addWidget(add, 4, 0);
    grid->addWidget(remove, 4, 1);
    connect(devices, &QComboBox::activated, this, [this] { SetModified(); });
    connect(add, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(remove, &QPushButton::clicked, this, [this] { OnRemove(); });
}

CAddControllerDlg* CPrefMIDI::AddDialog() const { return addDialog; }

void CPrefMIDI::Fill()
{
    CPreferenceEdits& edits = session.Preferences();
    deviceNames = edits.MidiInputNames();
    {
        QSignalBlocker quiet(devices);
        devices->clear();
        // "None" at index 0 shifts every port down by one.
        devices->addItem(NoDeviceText);
        for (const std::string& name : deviceNames)
            devices->addItem(QString::fromStdString(name));
        const int choice = edits.MidiInputChoice(deviceNames);
        // MissingMidiInput leaves nothing selected; any other choice is offset by one for "None",
        // so choice 2 selects index 3.
        devices->setCurrentIndex(choice == CPreferenceEdits::MissingMidiInput ? -1 : choice + 1);
    }
    // entries is rebuilt from the session on each fill, so edits that were never applied are
    // dropped.
    entries.clear();
    // Entries without a name are what a damaged settings file left unread:
    // they are not shown, and the next apply does not store them again.
    for (const MidiControllerBinding& controller : session.MidiControllers().Entries())
        if (!controller.name.empty())
            InsertSortedController(entries, controller);
    ShowEntries(-1);
}

void CPrefMIDI::ShowEntries(int selected)
{
    // (A name may just have been edited in one of the rows.)
    int count = static_cast<int>(entries.size());
    // After this, each row's three columns are rewritten from entries, so row i of the tree shows
    // entries[i].
    KeepEditableRows(*controllers, count);
    for (int i = 0; i < count; ++i) {
        const MidiControllerBinding& entry = entries[static_cast<size_t>(i)];
        QTreeWidgetItem* item = controllers->topLevelItem(i);
        item->setText(0, QString::fromStdString(entry.name));
        item->setText(1, QString::number(entry.channel));
        item->setText(2, QString::number(entry.controller));
    }
    // Selection is cleared first, so −1 leaves no row selected.
    controllers->clearSelection();
    if (selected >= 0)
        controllers->setCurrentItem(controllers->topLevelItem(selected));
}

void CPrefMIDI::OnRenamed(int row, const std::string& name)
{
    // Out-of-range rows and unchanged names are ignored, so an edit that changes nothing does not
    // mark the page modified.
    if (row < 0 || row >= static_cast<int>(entries.size()) || entries[static_cast<size_t>(row)].name == name)
        return;
    entries[static_cast<size_t>(row)].name = name;
    // The entry may move when re-sorted; the row ResortController returns is the one selected.
    ShowEntries(ResortController(entries, row));
    SetModified();
}

void CPrefMIDI::OnAdd()
{
    // One Add dialog at a time; addDialog becomes null once the dialog deletes itself on close.
    if (addDialog)
        return;
    addDialog = new CAddControllerDlg(session, this);
    addDialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(addDialog, &QDialog::accepted, this, [this, dialog = addDialog.data()] {
        MidiControllerBinding learned = dialog->Result();
        // A learned name that cannot be stored is dropped without a message.
        if (!IsStorableControllerName(learned.name))
            return;
        // The row InsertSortedController returns is the one selected.
        ShowEntries(InsertSortedController(entries, std::move(learned)));
        SetModified();
    });
    addDialog->open();
}

void CPrefMIDI::OnRemove()
{
    QList<QTreeWidgetItem*> selected = controllers->selectedItems();
    // The tree row equals the entries index because ShowEntries keeps them aligned.
    int row = selected.isEmpty() ? -1 : controllers->indexOfTopLevelItem(selected.front());
    if (row < 0 || row >= static_cast<int>(entries.size()))
        return;
    entries.erase(entries.begin() + row);
    ShowEntries(-1);
    SetModified();
}

bool CPrefMIDI::Apply()
{
    CPreferenceEdits& edits = session.Preferences();
    // Entry 0 is "None"; the ports follow.
    const int entry = devices->currentIndex();
    // Index into deviceNames; with no selection, currentIndex() is −1 and device is −2.
    const int device = entry - 1;
    if (entry == 0) {
        edits.ChooseNoMidiInput();
    } else {
        // An index outside deviceNames, such as −2, is sent as −1 with an empty name.
        const bool listed = device >= 0 && device < static_cast<int>(deviceNames.size());
        // A device that does not open is told; the controllers and the
        // other pages are kept all the same.
        edits.ChooseMidiInput(listed ? device : -1, listed ? deviceNames[static_cast<size_t>(device)] : std::string());
    }
    // Controllers are stored whatever the device choice did.
    edits.SetMidiControllers(entries);
    return true;
}

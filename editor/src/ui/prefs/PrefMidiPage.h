// The "MIDI Input" page: the MIDI input device, and the named controllers
// the Parameters dialogs bind to, sorted by name. A name is edited in place
// (double-click or F2); a name the settings cannot store (empty, with a
// comma, too long) is refused and the old one stays. "A&dd..." learns a
// controller with the Add Controller dialog; "&Remove" drops the selected
// one.
//
// The device list begins with "None", then the system's ports. Apply keeps
// the open device, and with it every controller binding, when the choice is
// that device; another device is opened (dropping the bindings). A device
// that does not open is told and the stored choice stays; the controllers
// are stored all the same and the other pages apply. "None" closes the
// input and stores none; no selection (a stored port the system no longer
// has) closes it and keeps the stored one.
// User-interface thread only.
#pragma once

#include "ui/prefs/PrefPage.h"

#include <midi/MidiControllerBinding.h>

#include <QPointer>

#include <string>
#include <vector>

class CAddControllerDlg;
class CSongSession;
class QComboBox;
class QPushButton;
class QTreeWidget;

class CPrefMIDI : public CPrefPage {
public:
    static constexpr const char* NoDeviceText = "None";

    explicit CPrefMIDI(CSongSession& session, QWidget* parent = nullptr);

    QComboBox* DeviceList() const { return devices; }
    QTreeWidget* Controllers() const { return controllers; }
    QPushButton* AddButton() const { return add; }
    QPushButton* RemoveButton() const { return remove; }
    // The open Add Controller dialog, or null.
    CAddControllerDlg* AddDialog() const;
    const std::vector<MidiControllerBinding>& Entries() const { return entries; }

    bool Apply() override;

protected:
    void Fill() override;

private:
    void ShowEntries(int selected);
    void OnAdd();
    void OnRemove();
    void OnRenamed(int row, const std::string& name);

    CSongSession& session;
    std::vector<std::string> deviceNames;
    std::vector<MidiControllerBinding> entries;
    QComboBox* devices;
    QTreeWidget* controllers;
    QPushButton* add;
    QPushButton* remove;
    QPointer<CAddControllerDlg> addDialog;
};

// The New machine dialog: the machine types as a tree of generators and
// effects; choosing a type proposes a name that no machine of the song has
// yet. OK needs a type and a name; the caller then makes the machine
// (CMachineEdits::AddMachine, which refuses an invalid name). The type's
// real name and author never widen the dialog: a long one ends in an ellipsis,
// with the whole text as its tool tip.
// User-interface thread only.
#pragma once

#include "core/dialogs/NewMachineChoice.h"

#include <QDialog>

#include <optional>

class CElidedLabel;
class CSongSession;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class CNewMachineDlg : public QDialog {
public:
    explicit CNewMachineDlg(CSongSession& session, QWidget* parent = nullptr);

    QTreeWidget* Tree() const { return tree; }
    QLineEdit* NameEdit() const { return name; }
    CElidedLabel* RealName() const { return realName; }
    CElidedLabel* Author() const { return author; }
    QPushButton* OkButton() const { return ok; }
    // The tree's item for a type's library name, or null.
    QTreeWidgetItem* TypeItem(const QString& typeName) const;

    // After OK: the type and the name.
    std::optional<NewMachineChoice> Choice() const { return choice; }

    void accept() override;

private:
    const CMachineType* SelectedType() const;
    void OnSelectionChanged();
    void UpdateOk();

    CSongSession& session;
    QTreeWidget* tree;
    QLineEdit* name;
    CElidedLabel* realName;
    CElidedLabel* author;
    QPushButton* ok;
    std::optional<NewMachineChoice> choice;
};

// Runs the dialog modally; the choice, or nothing when cancelled.
std::optional<NewMachineChoice> RunNewMachineDialog(CSongSession& session, QWidget* parent);

// The Attributes dialog: a machine's attributes with their values, ranges
// and defaults. "&Set" puts the typed value into the selected row (a value
// outside the range becomes the default); OK stores every value and applies
// them once under the song lock. When the lock is not had (the time-out has
// been told) nothing is stored and the dialog stays open.
// User-interface thread only.
#pragma once

#include "core/dialogs/AttributeEdit.h"

#include <QDialog>

#include <vector>

class CHostMachine;
class CSongSession;
class QLineEdit;
class QPushButton;
class QTreeWidget;
struct SongChange;

class CAttributesDlg : public QDialog {
public:
    CAttributesDlg(CSongSession& session, CHostMachine* machine, QWidget* parent = nullptr);
    ~CAttributesDlg() override;

    QTreeWidget* List() const { return list; }
    QLineEdit* ValueEdit() const { return edit; }
    QPushButton* SetButton() const { return set; }
    QPushButton* OkButton() const { return ok; }

    void accept() override;

private:
    void OnSet();
    void OnChange(const SongChange& change);

    CSongSession& session;
    CHostMachine* machine;
    std::vector<AttributeRow> rows;
    QTreeWidget* list;
    QLineEdit* edit;
    QPushButton* set;
    QPushButton* ok;
    int subscription = 0;
};

// Runs the dialog modally.
void RunAttributesDialog(CSongSession& session, CHostMachine* machine, QWidget* parent);

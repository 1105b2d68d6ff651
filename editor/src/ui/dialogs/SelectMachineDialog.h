// The Select Machine dialog: the song's machines by name, sorted without
// regard to letter case, the one chosen last (by the start of its name)
// preselected. Enter chooses the selected entry (with none selected the
// dialog stays open); Escape cancels. The name chosen is remembered in
// lastChosen, which the caller keeps for the whole run.
// User-interface thread only.
#pragma once

#include <QDialog>

#include <string>

class CHostMachine;
class CSong;
class QListWidget;

class CSelectMachineDlg : public QDialog {
public:
    CSelectMachineDlg(CSong& song, std::string& lastChosen, QWidget* parent = nullptr);

    QListWidget* List() const { return list; }
    // After Enter: the first machine whose name is exactly the chosen
    // entry's, or null when none is (any more).
    CHostMachine* Result() const { return chosen; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Choose();

    CSong& song;
    std::string& lastChosen;
    QListWidget* list;
    CHostMachine* chosen = nullptr;
};

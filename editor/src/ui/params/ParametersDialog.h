// A machine's Parameters dialog: a slider row per input amp (and pan, for
// the master), per global State parameter and per track State parameter,
// each with its label and value text. The rows follow the change stream:
// rebuilt when the machine's inputs or track count change, refreshed with
// every pump and every value edit; moving a slider sets the value through
// the session. A right-click on a row binds it to a named MIDI controller
// or removes every binding of the machine, through the session's binding
// edits as well.
//
// Enter hides the dialog (it is kept); Escape and the close box end it,
// which its owner (CParametersDialogs) hears through onClosed.
// User-interface thread only.
#pragma once

#include "core/params/ParamRows.h"

#include <QDialog>

#include <functional>
#include <vector>

class CHostMachine;
class CSongSession;
class QLabel;
class QMenu;
class QSlider;
struct SongChange;

class CParametersDlg : public QDialog {
public:
    CParametersDlg(CSongSession& session, CHostMachine* machine, QWidget* parent = nullptr);
    ~CParametersDlg() override;

    // Null once detached.
    CHostMachine* Machine() const { return machine; }
    // Lets go of the machine for good (it is being removed): no row reads
    // or writes it again and the change stream is no longer heard.
    void Detach();

    // New rows from the machine's layout, the window sized to hold them.
    void Rebuild();
    // Rows whose value moved get their slider and text.
    void RefreshRows();

    int RowCount() const { return static_cast<int>(rows.size()); }
    const ParamRow& Row(int i) const { return rows[static_cast<size_t>(i)].model; }
    QLabel* Label(int i) const { return rows[static_cast<size_t>(i)].label; }
    QSlider* Slider(int i) const { return rows[static_cast<size_t>(i)].slider; }
    QLabel* ValueText(int i) const { return rows[static_cast<size_t>(i)].value; }
    // The row of the last context menu, -1 before the first.
    int MenuRow() const { return menuRow; }

    // Escape or the close box: the owner ends the dialog.
    std::function<void()> onClosed;

    void accept() override;
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct RowWidgets {
        ParamRow model;
        int lastValue = -1;
        QLabel* label = nullptr;
        QSlider* slider = nullptr;
        QLabel* value = nullptr;
    };

    void OnChange(const SongChange& change);
    void ClearRows();
    void BuildRows();
    void FitToRows();
    void LayOutRows(int clientWidth);
    void OnSliderMoved(size_t row, int position);
    void ShowSliderValue(RowWidgets& row, int value);
    void OnMenuCommand(int id);

    CSongSession& session;
    CHostMachine* machine;
    std::vector<RowWidgets> rows;
    int menuRow = -1;
    int subscription = 0;
};

// The CPU monitor (View > CPU monitor): every machine of the song with the
// share of real time its work took in the last half second, and the total.
// While the window exists the player times each machine's work; the rows
// follow the machines through the change stream. User-interface thread only.
#pragma once

#include "core/cpu/CpuUsage.h"

#include <QDialog>

class CSongSession;
class QLabel;
class QPushButton;
class QTreeWidget;
struct SongChange;

class CCpuMonitorDlg : public QDialog {
public:
    explicit CCpuMonitorDlg(CSongSession& session, QWidget* parent = nullptr);
    ~CCpuMonitorDlg() override;

    // The 50 ms timer: the shares anew every tenth call.
    void UpdateCpuUsage();

    QTreeWidget* List() const { return list; }
    QLabel* TotalText() const { return total; }
    QPushButton* ResetButton() const { return reset; }
    const CCpuUsage& Usage() const { return usage; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnChange(const SongChange& change);
    void ShowRows();
    void ShowShares();

    CSongSession& session;
    CCpuUsage usage;
    QTreeWidget* list;
    QPushButton* reset;
    QLabel* total;
    int subscription = 0;
};

/*
 * Lists every machine of the session's song with its CPU share and shows a total, all read from a
 * CCpuUsage the dialog owns. The constructor subscribes to the session's change stream. If a song
 * is loaded, it also hands the usage the machines, resets it and sets the song's cpuMonitorOpen
 * flag; the destructor unsubscribes and clears that flag. Machine changes rebuild the rows through
 * ShowRows, while UpdateCpuUsage refreshes only the share column and the total when Tick reports
 * new figures. Rows are matched to the usage by index, so the list must keep the order of
 * usage.Rows().
 */
#include "ui/tools/CpuMonitorDlg.h"

#include "core/session/SongSession.h"

#include <hostmachine/HostMachine.h>
#include <song/Song.h>

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QTreeWidget>

#include <algorithm>

CCpuMonitorDlg::CCpuMonitorDlg(CSongSession& songSession, QWidget* parent)
    : QDialog(parent), session(songSession), usage(CpuTimingClock)
{
    setWindowTitle("CPU monitor");
    setAttribute(Qt::WA_DeleteOnClose);
    list = new QTreeWidget(this);
    list->setColumnCount(2);
    list->setHeaderLabels({"Machine", "CPU usage"});
    list->setRootIsDecorated(false);
    list->setColumnWidth(0, 100);
    list->setColumnWidth(1, 70);
    reset = new QPushButton("&Reset", this);
    reset->setAutoDefault(false);
    reset->resize(48, 14);
    total = new QLabel("Total: 0%", this);
    total->resize(120, 14);
    // After a reset the shares and the total are redrawn at once instead of waiting for the next
    // Tick that reports.
    connect(reset, &QPushButton::clicked, this, [this] {
        usage.Reset();
        ShowShares();
        total->setText(QString::fromStdString(CpuTotalText(usage.Total())));
    });
    // The same id is handed back in the destructor; from here on every change of the song reaches
    // OnChange.
    subscription = session.Changes().Subscribe([this](const SongChange& change) { OnChange(change); });
    if (session.HasSong()) {
        usage.SetMachines(session.Song().Machines());
        // Counting starts now: what earlier windows left is dropped.
        usage.Reset();
        // The flag is set only when a song exists, and the destructor clears it under the same
        // check.
        session.Song().cpuMonitorOpen.store(true);
    }
    ShowRows();
    // 185 x 106 dialog units.
    resize(278, 172);
}

CCpuMonitorDlg::~CCpuMonitorDlg()
{
    session.Changes().Unsubscribe(subscription);
    if (session.HasSong())
        session.Song().cpuMonitorOpen.store(false);
}

void CCpuMonitorDlg::resizeEvent(QResizeEvent* event)
{
    const int cx = event->size().width();
    const int cy = event->size().height();
    // The list takes all but the bottom 20 pixels, clamped at zero for a very short dialog; the
    // button and the total sit in that strip, the button 48 pixels in from the right edge, which
    // is its width.
    list->setGeometry(0, 0, cx, std::max(cy - 20, 0));
    reset->move(cx - 48, cy - 17);
    total->move(10, cy - 16);
    QDialog::resizeEvent(event);
}

void CCpuMonitorDlg::OnChange(const SongChange& change)
{
    switch (change.kind) {
    case ChangeKind::MachineAdded: {
        // The machine as the song holds it, if it still does.
        auto& machines = session.Song().Machines();
        auto found = std::find(machines.begin(), machines.end(), change.machine);
        if (found != machines.end())
            usage.Add(*found);
        ShowRows();
        break;
    }
    case ChangeKind::MachineRemoving:
        // The row is dropped from the usage before the list is rebuilt, so ShowRows and ShowShares
        // never index a machine that is gone.
        usage.Remove(change.machine);
        ShowRows();
        break;
    case ChangeKind::MachineRenamed:
        // A new name can move the machine in the usage's order, so the rows are resorted and
        // rebuilt rather than relabelled.
        usage.Resort();
        ShowRows();
        break;
    case ChangeKind::SongCleared:
    case ChangeKind::SongLoaded:
    case ChangeKind::Resync:
        // The whole machine list is replaced; unlike the constructor, the counts are not reset
        // here.
        usage.SetMachines(session.Song().Machines());
        ShowRows();
        break;
    default:
        break;
    }
}

void CCpuMonitorDlg::ShowRows()
{
    // Items are owned by the list and rebuilt from scratch; the share column starts empty and
    // ShowShares fills it.
    list->clear();
    for (const CHostMachine* machine : usage.Rows())
        new QTreeWidgetItem(list, {QString::fromStdString(machine->GetName()), QString()});
    ShowShares();
}

void CCpuMonitorDlg::ShowShares()
{
    // Row r shows usage.Share(r), which holds only while the rows are exactly usage.Rows() in
    // order, as ShowRows builds them.
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        list->topLevelItem(row)->setText(1, QString::fromStdString(CpuShareText(usage.Share(static_cast<size_t>(row)))));
}

void CCpuMonitorDlg::UpdateCpuUsage()
{
    // Between reports Tick returns false and nothing on screen changes.
    if (!usage.Tick())
        return;
    ShowShares();
    total->setText(QString::fromStdString(CpuTotalText(usage.Total())));
}

// The main window's tool windows, the CPU monitor and the hard disk
// recorder: made by their View command, deleted by it again or by their
// own close.
#include "ui/MainFrame.h"

#include "core/session/SongSession.h"
#include "ui/tools/CpuMonitorDlg.h"
#include "ui/tools/HardDiskRecorderDlg.h"

CCpuMonitorDlg* CMainFrame::CpuMonitor() const { return cpuMonitor; }

CHardDiskRecorderDlg* CMainFrame::RecorderWindow() const { return recorderWindow; }

void CMainFrame::ToggleCpuMonitor()
{
    if (cpuMonitor) {
        delete cpuMonitor.data();
    } else if (session.HasSong()) {
        cpuMonitor = new CCpuMonitorDlg(session, this);
        cpuMonitor->show();
    }
    UpdateCommandStates();
}

void CMainFrame::ToggleRecorder()
{
    if (recorderWindow) {
        delete recorderWindow.data();
    } else if (session.HasSong() && prompts) {
        recorderWindow = new CHardDiskRecorderDlg(session, *prompts, this);
        recorderWindow->show();
    }
    UpdateCommandStates();
}

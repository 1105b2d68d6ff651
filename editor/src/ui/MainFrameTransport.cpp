// The main window's transport: Play and Pause, the master bar and the time
// bar, which show what the change stream tells and edit through the
// session, and the timer that pumps the session.
#include "ui/MainFrame.h"

#include "core/MasterBarMath.h"
#include "core/edits/TransportEdits.h"
#include "core/prefs/SilentDriverNotice.h"
#include "core/session/SongSession.h"
#include "ui/CommandIds.h"
#include "ui/LevelMeter.h"
#include "ui/MasterBar.h"
#include "ui/TimeBar.h"
#include "ui/tools/CpuMonitorDlg.h"
#include "ui/tools/HardDiskRecorderDlg.h"

#include <song/Song.h>

#include <algorithm>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QStatusBar>
#include <QToolBar>

void CMainFrame::BuildBars()
{
    addToolBarBreak(Qt::TopToolBarArea);
    auto* master = new QToolBar("Master", this);
    master->setObjectName("MasterBar");
    master->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    masterBar = new CMasterBar(master);
    master->addWidget(masterBar);
    addToolBar(Qt::TopToolBarArea, master);
    masterBar->onBpmCommitted = [this](int v) { session.Transport().SetTempo(v, -1); };
    masterBar->onTpbCommitted = [this](int v) { session.Transport().SetTempo(-1, v); };
    connect(masterBar->Slider(), &QSlider::valueChanged, this, [this](int position) { OnSliderMoved(position); });

    auto* time = new QToolBar("Time", this);
    time->setObjectName("TimeBar");
    time->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    timeBar = new CTimeBar(time);
    time->addWidget(timeBar);
    addToolBar(Qt::TopToolBarArea, time);

    QMenu* view = menuBar()->findChild<QMenu*>("ViewMenu");
    QAction* master113 = master->toggleViewAction();
    master113->setText("&Master");
    master113->setStatusTip("Show or hide Master");
    master113->setToolTip("Toggle Master");
    actions[cmd::ViewMaster] = master113;
    QAction* time127 = time->toggleViewAction();
    time127->setText("T&ime");
    time127->setStatusTip("Show or hide Time");
    time127->setToolTip("Toggle Time");
    actions[cmd::ViewTime] = time127;
    QAction* status = view->addAction("&Status Bar");
    status->setCheckable(true);
    status->setChecked(true);
    connect(status, &QAction::toggled, statusBar(), &QStatusBar::setVisible);
    actions[cmd::ViewStatusBar] = status;
    view->addAction(master113);
    view->addAction(time127);
    QAction* toolbar = findChild<QToolBar*>("Toolbar")->toggleViewAction();
    toolbar->setText("&Toolbar");
    actions[cmd::ViewToolbar] = toolbar;
    view->addAction(toolbar);
    view->addSeparator();
    view->addAction(Action(cmd::ViewPreferences));
}

void CMainFrame::OnPlay()
{
    if (!session.HasSong())
        return;
    // The automatic recording starts before the song does.
    if (recorderWindow && recorderWindow->Automatic())
        recorderWindow->StartIfReady();
    session.Transport().Play();
    playStart.start();
    // Nothing is heard on the Silent driver: the status bar says why.
    ShowSilentNotice(PlaysOnSilentDriver(session.Drivers()));
    UpdateCommandStates();
}

void CMainFrame::OnPause()
{
    if (!session.HasSong())
        return;
    // Also turns the automatic option off: the next Play records nothing.
    if (recorderWindow && recorderWindow->Automatic())
        recorderWindow->Stop();
    session.Transport().Pause();
    ShowSilentNotice(false);
    UpdateCommandStates();
}

void CMainFrame::OnSliderMoved(int position)
{
    // Only the user's moves: positions set from the change stream are
    // set with the slider's signals blocked.
    int v = MasterSliderMax - std::clamp(position, 0, MasterSliderMax);
    session.Transport().SetMasterVolume(MasterVolumeForAttenuation(v));
}

void CMainFrame::OnChange(const SongChange& change)
{
    switch (change.kind) {
    case ChangeKind::Tempo:
        masterBar->ShowTempo(change.a, change.b);
        break;
    case ChangeKind::MasterVolume: {
        QSlider* slider = masterBar->Slider();
        QSignalBlocker quiet(slider);
        slider->setValue(MasterSliderMax - std::clamp(change.a / 16, 0, MasterSliderMax));
        break;
    }
    case ChangeKind::Peaks:
        masterBar->LeftMeter()->SetPeak(change.a);
        masterBar->RightMeter()->SetPeak(change.b);
        break;
    case ChangeKind::PlayState:
        UpdateCommandStates();
        break;
    case ChangeKind::SequenceChanged:
        // The loop's length or the play position may have moved.
        DrawTimeDisplay();
        break;
    default:
        break;
    }
}

void CMainFrame::DrawTimeDisplay()
{
    if (!startupFinished || !session.HasSong())
        return;
    CSong& song = session.Song();
    const float ticksPerMinute = static_cast<float>(session.KnownBpm()) * static_cast<float>(session.KnownTpb());
    float elapsed = song.IsPlaying() && playStart.isValid() ? playStart.elapsed() / 60000.0f : 0.0f;
    float current = song.position.load() / ticksPerMinute;
    float loop = (song.loopEnd.load() - song.loopStart.load()) / ticksPerMinute;
    timeBar->SetTimes(elapsed, current, loop);
}

void CMainFrame::OnTimer()
{
    // Start-up paints its windows while it runs, which runs timers too.
    if (!startupFinished)
        return;
    DrawTimeDisplay();
    ShowKeyLocks();
    if (windows.empty())
        return;
    session.Pump();
    if (cpuMonitor)
        cpuMonitor->UpdateCpuUsage();
    if (recorderWindow)
        recorderWindow->UpdateDisplay();
    // The Silent driver's line goes once the song stops or plays on another.
    if (silentNotice && RestingText() != SilentDriverPlayText)
        ShowSilentNotice(false);
    UpdateCommandStates();
}

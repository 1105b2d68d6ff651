#include "ui/MainFrame.h"

#include "app/QuomApp.h"
#include "core/MasterBarMath.h"
#include "ui/CommandIds.h"
#include "ui/LevelMeter.h"
#include "ui/MasterBar.h"
#include "ui/SongFrame.h"
#include "ui/TimeBar.h"

#include <graph/HostMachine.h>
#include <player/Playback.h>
#include <song/Song.h>

#include <platform/Settings.h>

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenuBar>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

namespace {

struct WindowInfo {
    SongWindow which;
    const char* title;
    int command;
};

// Creation order of the song windows.
const WindowInfo SongWindows[] = {
    {SongWindow::Machines, "Machines", cmd::ViewMachines},
    {SongWindow::Patterns, "Patterns", cmd::ViewPatterns},
    {SongWindow::WaveTable, "Wavetable", cmd::ViewWaveTable},
    {SongWindow::Sequence, "Sequence", cmd::ViewSequence},
    {SongWindow::Info, "Info", cmd::ViewInfo},
};

CHostMachine* MasterOf(CSong* song)
{
    if (!song || song->Machines().empty())
        return nullptr;
    CHostMachine* first = song->Machines().front();
    return first->GetType() == MachineKindMaster ? first : nullptr;
}

}  // namespace

CMainFrame::CMainFrame(CQuomApp& app) : app(app)
{
    setWindowTitle("Quom");
    area = new QMdiArea(this);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(area);
    BuildActions();
    BuildMenus();
    BuildToolBar();
    BuildBars();
    statusBar()->showMessage("Ready to rok");
    RestoreDockState();
    setAcceptDrops(true);
    connect(&timer, &QTimer::timeout, this, [this] { OnTimer(); });
    timer.start(TimerMs);
}

CMainFrame::~CMainFrame()
{
    timer.stop();
    // The area outlives this object's own part while QWidget deletes its
    // children: it must not call back into a frame that is half gone.
    area->disconnect(this);
}

QAction* CMainFrame::AddAction(int id, const QString& text, const QString& tip, QKeySequence key)
{
    auto* action = new QAction(text, this);
    // The prompt goes to the status bar, the part after the newline is the tooltip.
    int split = tip.indexOf('\n');
    action->setStatusTip(split < 0 ? tip : tip.left(split));
    action->setToolTip(split < 0 ? tip : tip.mid(split + 1));
    if (!key.isEmpty()) {
        action->setShortcut(key);
        action->setShortcutContext(Qt::ApplicationShortcut);
    }
    addAction(action);
    actions[id] = action;
    return action;
}

QAction* CMainFrame::Action(int id) const
{
    auto found = actions.find(id);
    return found == actions.end() ? nullptr : found->second;
}

void CMainFrame::BuildActions()
{
    QStyle* s = style();
    AddAction(cmd::FileNew, "&New", "Create a new song\nNew", QKeySequence("Ctrl+N"))
        ->setIcon(s->standardIcon(QStyle::SP_FileIcon));
    AddAction(cmd::FileOpen, "&Open...", "Open an existing song\nOpen", QKeySequence("Ctrl+O"))
        ->setIcon(s->standardIcon(QStyle::SP_DialogOpenButton));
    AddAction(cmd::FileSave, "&Save", "Save the active song\nSave", QKeySequence("Ctrl+S"))
        ->setIcon(s->standardIcon(QStyle::SP_DialogSaveButton));
    AddAction(cmd::FileSaveAs, "Save &As...", "Save the active song with a new name\nSave As");
    AddAction(cmd::AppExit, "E&xit", "");
    AddAction(cmd::EditCut, "Cu&t", "Cut", QKeySequence("Ctrl+X"));
    AddAction(cmd::EditCopy, "&Copy", "Copy", QKeySequence("Ctrl+C"));
    AddAction(cmd::EditPaste, "&Paste", "Paste", QKeySequence("Ctrl+V"));
    AddAction(cmd::ViewPatterns, "Patterns", "View pattern editor\nView pattern editor (F2)", Qt::Key_F2);
    AddAction(cmd::ViewMachines, "Machines", "View machines\nView machines (F3)", Qt::Key_F3);
    AddAction(cmd::ViewSequence, "Sequence", "View sequence editor\nView sequence editor (F4)", Qt::Key_F4);
    AddAction(cmd::ViewWaveTable, "Wavetable", "View wavetable\nView wavetable (F9)", Qt::Key_F9);
    AddAction(cmd::ViewInfo, "Info", "View info\nView info (F10)", Qt::Key_F10);
    AddAction(cmd::Play, "Play", "Play\nPlay (F5)", Qt::Key_F5)->setIcon(s->standardIcon(QStyle::SP_MediaPlay));
    AddAction(cmd::Pause, "Pause", "Pause\nPause (F8)", Qt::Key_F8)->setIcon(s->standardIcon(QStyle::SP_MediaPause));
    AddAction(cmd::FreeAudioDevice, "Free audio device",
              "Free wave output device for other applications\nFree wave output device (F12)", Qt::Key_F12);
    AddAction(cmd::HelpContents, "&Contents...", "Help contents");
    for (int id : {cmd::ViewPatterns, cmd::ViewMachines, cmd::ViewSequence, cmd::ViewWaveTable, cmd::ViewInfo,
                   cmd::Play, cmd::FreeAudioDevice})
        Action(id)->setCheckable(true);
    // They go to the active view, and no view takes them yet.
    for (int id : {cmd::EditCut, cmd::EditCopy, cmd::EditPaste})
        Action(id)->setEnabled(false);

    connect(Action(cmd::FileNew), &QAction::triggered, this, [this] { app.OnFileNew(); });
    connect(Action(cmd::FileOpen), &QAction::triggered, this, [this] { app.OnFileOpen(); });
    connect(Action(cmd::FileSave), &QAction::triggered, this, [this] { app.OnFileSave(); });
    connect(Action(cmd::FileSaveAs), &QAction::triggered, this, [this] { app.OnFileSaveAs(); });
    connect(Action(cmd::AppExit), &QAction::triggered, this, [this] { close(); });
    connect(Action(cmd::Play), &QAction::triggered, this, [this] { OnPlay(); });
    connect(Action(cmd::Pause), &QAction::triggered, this, [this] { OnPause(); });
    connect(Action(cmd::FreeAudioDevice), &QAction::triggered, this, [this] {
        app.OnFreeAudioDevice();
        UpdateCommandStates();
    });
    connect(Action(cmd::HelpContents), &QAction::triggered, this, [this] { app.OpenHelpPage("index"); });
    for (const WindowInfo& info : SongWindows) {
        SongWindow which = info.which;
        connect(Action(info.command), &QAction::triggered, this, [this, which] { ActivateWindow(which); });
    }
}

void CMainFrame::BuildMenus()
{
    QMenu* file = menuBar()->addMenu("&File");
    file->addAction(Action(cmd::FileNew));
    file->addAction(Action(cmd::FileOpen));
    file->addAction(Action(cmd::FileSave));
    file->addAction(Action(cmd::FileSaveAs));
    file->addSeparator();
    recentMenu = file->addMenu("Recent File");
    file->addSeparator();
    file->addAction(Action(cmd::AppExit));
    QMenu* edit = menuBar()->addMenu("&Edit");
    edit->addAction(Action(cmd::EditCut));
    edit->addAction(Action(cmd::EditCopy));
    edit->addAction(Action(cmd::EditPaste));
    QMenu* view = menuBar()->addMenu("&View");
    view->setObjectName("ViewMenu");
    QMenu* help = menuBar()->addMenu("&Help");
    help->addAction(Action(cmd::HelpContents));
    connect(file, &QMenu::aboutToShow, this, [this] { UpdateRecentFiles(); });
    UpdateRecentFiles();
}

void CMainFrame::ShowStatus(const std::string& text)
{
    statusBar()->showMessage(text.empty() ? QString("Ready to rok") : QString::fromStdString(text));
}

void CMainFrame::UpdateRecentFiles()
{
    recentMenu->clear();
    int n = 1;
    for (const std::string& path : app.RecentFiles().Files()) {
        QAction* entry = recentMenu->addAction(QString("&%1 %2").arg(n++).arg(QString::fromStdString(path)));
        connect(entry, &QAction::triggered, this, [this, path] { app.OnRecentFile(path); });
    }
    recentMenu->setEnabled(!recentMenu->isEmpty());
}

void CMainFrame::BuildToolBar()
{
    QToolBar* bar = addToolBar("Toolbar");
    bar->setObjectName("Toolbar");
    bar->setIconSize(QSize(16, 15));
    const int layout[] = {cmd::FileNew, cmd::FileOpen, cmd::FileSave, 0, cmd::EditCut, cmd::EditCopy,
                          cmd::EditPaste, 0, cmd::ViewPatterns, cmd::ViewMachines, cmd::ViewSequence, 0,
                          cmd::Play, cmd::Pause, 0, cmd::ViewWaveTable, cmd::ViewInfo, 0, cmd::FreeAudioDevice};
    for (int id : layout) {
        if (id == 0)
            bar->addSeparator();
        else
            bar->addAction(Action(id));
    }
}

void CMainFrame::BuildBars()
{
    addToolBarBreak(Qt::TopToolBarArea);
    auto* master = new QToolBar("Master", this);
    master->setObjectName("MasterBar");
    master->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    masterBar = new CMasterBar(master);
    master->addWidget(masterBar);
    addToolBar(Qt::TopToolBarArea, master);
    masterBar->onBpmCommitted = [this](int v) { CommitBpm(v); };
    masterBar->onTpbCommitted = [this](int v) { CommitTpb(v); };

    auto* time = new QToolBar("Time", this);
    time->setObjectName("TimeBar");
    time->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    timeBar = new CTimeBar(time);
    time->addWidget(timeBar);
    addToolBar(Qt::TopToolBarArea, time);

    QMenu* view = menuBar()->findChild<QMenu*>("ViewMenu");
    QAction* master113 = master->toggleViewAction();
    master113->setText("&Master");
    actions[cmd::ViewMaster] = master113;
    QAction* time127 = time->toggleViewAction();
    time127->setText("T&ime");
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
}

void CMainFrame::CreateSongWindows()
{
    if (!windows.empty())
        return;
    for (const WindowInfo& info : SongWindows) {
        // Empty views until the editors of the windows arrive.
        auto* view = new QLabel(info.title);
        view->setObjectName(info.title);
        view->setAlignment(Qt::AlignCenter);
        auto* frame = new CSongFrame(info.title, view);
        area->addSubWindow(frame);
        windows[info.which] = frame;
    }
    for (const WindowInfo& info : SongWindows)
        windows[info.which]->showMaximized();
    connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) { UpdateCommandStates(); });
}

CSongFrame* CMainFrame::Window(SongWindow which) const
{
    auto found = windows.find(which);
    return found == windows.end() ? nullptr : found->second;
}

void CMainFrame::ActivateWindow(SongWindow which)
{
    if (CSongFrame* frame = Window(which)) {
        area->setActiveSubWindow(frame);
        frame->showMaximized();
    }
    UpdateCommandStates();
}

void CMainFrame::UpdateTitle()
{
    if (app.Song())
        title = QString::fromStdString(app.SongTitle()) + " - Quom";
    setWindowTitle(title);
}

void CMainFrame::changeEvent(QEvent* event)
{
    // The song's title alone: a maximised song window would add its own.
    if (event->type() == QEvent::WindowTitleChange && windowTitle() != title)
        setWindowTitle(title);
    QMainWindow::changeEvent(event);
}

void CMainFrame::UpdateCommandStates()
{
    CSong* song = app.Song();
    Action(cmd::Play)->setEnabled(song != nullptr);
    Action(cmd::Play)->setChecked(song && song->IsPlaying());
    Action(cmd::Pause)->setEnabled(song != nullptr);
    Action(cmd::FreeAudioDevice)->setChecked(app.DeviceFreed());
    QMdiSubWindow* active = area->activeSubWindow();
    for (const WindowInfo& info : SongWindows)
        Action(info.command)->setChecked(active && active == Window(info.which));
}

void CMainFrame::OnPlay()
{
    CSong* song = app.Song();
    if (!song)
        return;
    song->Play();
    playStart.start();
    UpdateCommandStates();
}

void CMainFrame::OnPause()
{
    CSong* song = app.Song();
    if (!song)
        return;
    song->Stop(false);
    UpdateCommandStates();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    if (!app.CanCloseSong()) {
        // The song stays stopped, the output held until Play.
        event->ignore();
        UpdateCommandStates();
        return;
    }
    SaveDockState();
    event->accept();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    // Each file would replace the song, so only the first one is opened.
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            event->acceptProposedAction();
            app.OpenDocumentFile(url.toLocalFile().toStdString());
            return;
        }
    }
}

void CMainFrame::CommitBpm(int value)
{
    if (value == bpm)
        return;
    bpm = value;
    // The player takes a new tempo at its next tick.
    Playback().timing.RequestTempo(value, -1);
    if (CHostMachine* master = MasterOf(app.Song()))
        master->SetParameterValue(ParameterGroupGlobal, 0, 1, value);
}

void CMainFrame::CommitTpb(int value)
{
    if (value == tpb)
        return;
    tpb = value;
    Playback().timing.RequestTempo(-1, value);
    if (CHostMachine* master = MasterOf(app.Song()))
        master->SetParameterValue(ParameterGroupGlobal, 0, 2, value);
}

void CMainFrame::SyncMasterBar()
{
    CPlayback& playback = Playback();
    int postedBpm = CPlayerPosts::Take(playback.posts.bpm, -1);
    if (postedBpm != -1) {
        bpm = postedBpm;
        masterBar->BpmEdit()->setText(QString::number(postedBpm));
    }
    int postedTpb = CPlayerPosts::Take(playback.posts.tpb, -1);
    if (postedTpb != -1) {
        tpb = postedTpb;
        masterBar->TpbEdit()->setText(QString::number(postedTpb));
    }
    QSlider* slider = masterBar->Slider();
    int postedVolume = CPlayerPosts::Take(playback.posts.volume, -1);
    if (postedVolume != -1)
        slider->setValue(MasterSliderMax - std::clamp(postedVolume, 0, MasterSliderMax));
    int v = MasterSliderMax - slider->value();
    playback.masterAmp.store(MasterAmpForAttenuation(v), std::memory_order_relaxed);
    // The parameter window and the song file see the slider's value.
    if (CHostMachine* master = MasterOf(app.Song())) {
        int volume = MasterVolumeForAttenuation(v);
        if (master->GetParameterValue(ParameterGroupGlobal, 0, 0) != volume)
            master->SetParameterValue(ParameterGroupGlobal, 0, 0, volume);
    }
}

void CMainFrame::UpdateLevelMeters()
{
    CPlayback& playback = Playback();
    masterBar->LeftMeter()->SetPeak(CPlayerPosts::Take(playback.posts.peakLeft, 0));
    masterBar->RightMeter()->SetPeak(CPlayerPosts::Take(playback.posts.peakRight, 0));
}

void CMainFrame::DrawTimeDisplay()
{
    CSong* song = app.Song();
    if (!app.StartupFinished() || !song)
        return;
    const float ticksPerMinute = static_cast<float>(bpm) * static_cast<float>(tpb);
    float elapsed = song->IsPlaying() && playStart.isValid() ? playStart.elapsed() / 60000.0f : 0.0f;
    float current = song->position.load() / ticksPerMinute;
    float loop = (song->loopEnd.load() - song->loopStart.load()) / ticksPerMinute;
    timeBar->SetTimes(elapsed, current, loop);
}

void CMainFrame::OnTimer()
{
    DrawTimeDisplay();
    if (windows.empty())
        return;
    SyncMasterBar();
    if (CSong* song = app.Song())
        for (CHostMachine* machine : song->Machines())
            machine->RefreshParametersWindow();
    UpdateLevelMeters();
    UpdateCommandStates();
}

void CMainFrame::SaveDockState()
{
    // An opaque layout of Qt's own, kept as text.
    app.Settings().WriteString("DockState", "Layout", saveState().toBase64().toStdString());
}

void CMainFrame::RestoreDockState()
{
    std::string state = app.Settings().GetString("DockState", "Layout");
    if (!state.empty())
        restoreState(QByteArray::fromBase64(QByteArray::fromStdString(state)));
}

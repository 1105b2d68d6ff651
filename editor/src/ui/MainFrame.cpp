#include "ui/MainFrame.h"

#include "core/MasterBarMath.h"
#include "core/edits/TransportEdits.h"
#include "core/prefs/SilentDriverNotice.h"
#include "core/recorder/HardDiskRecorder.h"
#include "core/session/SongSession.h"
#include "ui/AcceleratorFilter.h"
#include "ui/CommandIds.h"
#include "ui/KeyTranslator.h"
#include "ui/LevelMeter.h"
#include "ui/MasterBar.h"
#include "ui/MenuCommand.h"
#include "ui/SongFrame.h"
#include "ui/SongWindowPanes.h"
#include "ui/TimeBar.h"
#include "ui/tools/CpuMonitorDlg.h"
#include "ui/tools/HardDiskRecorderDlg.h"

#include <graph/MasterMachine.h>
#include <song/Song.h>

#include <platform/Settings.h>

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QSocketNotifier>
#include <QStatusBar>
#include <QStatusTipEvent>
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
    {SongWindow::Patterns, "Pattern Editor", cmd::ViewPatterns},
    {SongWindow::WaveTable, "Wavetable", cmd::ViewWaveTable},
    {SongWindow::Sequence, "Sequence Editor", cmd::ViewSequence},
    {SongWindow::Info, "Info", cmd::ViewInfo},
};

const char* const IdleText = "Ready to rok";

}  // namespace

CMainFrame::CMainFrame(CSongSession& session, CCommandRouter& router, platform::Settings& settings)
    : session(session), router(router), settings(settings)
{
    setWindowTitle("Quom");
    area = new QMdiArea(this);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(area);
    BuildActions();
    AddAccelerators();
    BuildMenus();
    BuildToolBar();
    BuildBars();
    BuildKeyLockPanes();
    statusBar()->showMessage(IdleText);
    RestoreDockState();
    setAcceptDrops(true);
    router.AddTarget(this);
    acceleratorFilter = new CAcceleratorFilter(accelerators, router, *this, [this] { UpdateCommandStates(); });
    qApp->installEventFilter(acceleratorFilter);
    subscription = session.Changes().Subscribe([this](const SongChange& change) { OnChange(change); });
    // Changes posted by other threads are delivered as soon as they come.
    if (int fd = session.Changes().Wake().Descriptor(); fd >= 0) {
        wakeNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(wakeNotifier, &QSocketNotifier::activated, this, [this] { this->session.Changes().Drain(); });
    }
    connect(&timer, &QTimer::timeout, this, [this] { OnTimer(); });
    timer.start(TimerMs);
}

CMainFrame::~CMainFrame()
{
    timer.stop();
    qApp->removeEventFilter(acceleratorFilter);
    delete cpuMonitor.data();
    delete recorderWindow.data();
    session.Changes().Unsubscribe(subscription);
    router.RemoveTarget(this);
    // The song windows' views go with this window.
    router.SetActiveView(nullptr);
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
        // The chord runs through the accelerator table; the shortcut is
        // what the menus show, and it acts only where no widget of this
        // window has the focus.
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        accelerators.Add(ChordOf(key[0]), id);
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
    Action(cmd::EditCut)->setShortcuts({QKeySequence("Ctrl+X"), QKeySequence("Shift+Del")});
    Action(cmd::EditCopy)->setShortcuts({QKeySequence("Ctrl+C"), QKeySequence("Ctrl+Ins")});
    Action(cmd::EditPaste)->setShortcuts({QKeySequence("Ctrl+V"), QKeySequence("Shift+Ins")});
    // The info view's; no menu item.
    AddAction(cmd::EditUndo, "&Undo", "Undo")->setShortcuts({QKeySequence("Ctrl+Z"), QKeySequence("Alt+Backspace")});
    AddAction(cmd::ViewCpuMonitor, "&CPU monitor", "Show or hide CPU Monitor\nToggle CPU Monitor");
    AddAction(cmd::ViewRecorder, "Hard Disk Recorder", "Show or hide Hard Disk Recorder");
    AddAction(cmd::TipOfTheDay, "&Tip of the Day...", "Displays a Tip of the Day.");
    AddAction(cmd::AppAbout, "&About Quom...", "Display program information");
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
    AddAction(cmd::ViewPreferences, "&Preferences...", "View preferences");
    for (int id : {cmd::ViewPatterns, cmd::ViewMachines, cmd::ViewSequence, cmd::ViewWaveTable, cmd::ViewInfo,
                   cmd::Play, cmd::FreeAudioDevice, cmd::ViewCpuMonitor, cmd::ViewRecorder})
        Action(id)->setCheckable(true);

    for (auto& [id, action] : actions) {
        int command = id;
        connect(action, &QAction::triggered, this, [this, command] {
            this->router.Execute(command);
            UpdateCommandStates();
        });
    }
}

void CMainFrame::AddAccelerators()
{
    // The second chords of the clipboard commands.
    accelerators.Add({vkey::Delete, false, true, false}, cmd::EditCut);
    accelerators.Add({vkey::Insert, true, false, false}, cmd::EditCopy);
    accelerators.Add({vkey::Insert, false, true, false}, cmd::EditPaste);
    accelerators.Add({vkey::F1}, cmd::ContextHelp);
    accelerators.Add({vkey::Function(6)}, cmd::NextPane);
    accelerators.Add({vkey::Function(6), false, true, false}, cmd::PreviousPane);
    // The pattern window's commands.
    accelerators.Add({vkey::Return, true, false, false}, cmd::NewPattern);
    accelerators.Add({vkey::KeypadEnter, true, false, false}, cmd::NewPattern);
    accelerators.Add({vkey::Backspace, true, false, false}, cmd::PatternProperties);
    accelerators.Add({vkey::Return, true, true, false}, cmd::CreatePatternCopy);
    accelerators.Add({vkey::KeypadEnter, true, true, false}, cmd::CreatePatternCopy);
    accelerators.Add({vkey::KeypadPlus, true, false, false}, cmd::AddTrack);
    accelerators.Add({vkey::KeypadMinus, true, false, false}, cmd::DeleteLastTrack);
    accelerators.Add({'L', true, false, false}, cmd::SoloMachine);
    accelerators.Add({'M', false, false, true}, cmd::DropMachineBox);
    accelerators.Add({'P', false, false, true}, cmd::DropPatternBox);
    accelerators.Add({'W', false, false, true}, cmd::DropWaveBox);
    accelerators.Add({'B', false, false, true}, cmd::DropOctaveBox);
    // Remove pattern, and the sequence window's Delete track.
    accelerators.Add({vkey::Delete, true, false, false}, cmd::RemovePattern);
    accelerators.Add({'S', false, false, true}, cmd::DropStepBox);
}

bool CMainFrame::OnCommand(int id)
{
    switch (id) {
    case cmd::AppExit:
        close();
        return true;
    case cmd::Play:
        OnPlay();
        return true;
    case cmd::Pause:
        OnPause();
        return true;
    case cmd::ViewCpuMonitor:
        ToggleCpuMonitor();
        return true;
    case cmd::ViewRecorder:
        ToggleRecorder();
        return true;
    case cmd::NextPane:
    case cmd::PreviousPane:
        MovePaneFocus(id == cmd::NextPane ? 1 : -1);
        return true;
    default:
        break;
    }
    for (const WindowInfo& info : SongWindows) {
        if (info.command == id) {
            ActivateWindow(info.which);
            return true;
        }
    }
    return false;
}

bool CMainFrame::UpdateCommand(int id, CommandState& state)
{
    bool song = session.HasSong();
    switch (id) {
    case cmd::AppExit:
    case cmd::NextPane:
    case cmd::PreviousPane:
        return true;
    case cmd::Play:
        state.enabled = song;
        state.checked = song && session.Song().IsPlaying();
        return true;
    case cmd::Pause:
        state.enabled = song;
        return true;
    case cmd::ViewCpuMonitor:
        state.enabled = song;
        state.checked = cpuMonitor != nullptr;
        return true;
    case cmd::ViewRecorder:
        state.enabled = song && prompts;
        state.checked = recorderWindow != nullptr;
        return true;
    default:
        break;
    }
    for (const WindowInfo& info : SongWindows) {
        if (info.command == id) {
            QMdiSubWindow* active = area->activeSubWindow();
            state.checked = active && active == Window(info.which);
            return true;
        }
    }
    return false;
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
    view->addAction(Action(cmd::ViewCpuMonitor));
    view->addAction(Action(cmd::ViewRecorder));
    QMenu* help = menuBar()->addMenu("&Help");
    help->addAction(Action(cmd::HelpContents));
    help->addAction(Action(cmd::TipOfTheDay));
    help->addSeparator();
    help->addAction(Action(cmd::AppAbout));
    for (QMenu* menu : {file, edit, view, help}) {
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommandStates(); });
        // The last item's prompt goes with the menu.
        connect(menu, &QMenu::aboutToHide, this, [this] { statusBar()->showMessage(RestingText()); });
    }
    SetRecentFiles({});
}

void CMainFrame::ShowStatus(const std::string& text)
{
    statusBar()->showMessage(text.empty() ? RestingText() : QString::fromStdString(text));
}

QString CMainFrame::RestingText() const
{
    // The Silent driver's line stays while the song it was told for plays
    // there; a tip under the pointer goes over it for a while.
    if (silentNotice && session.HasSong() && session.Song().IsPlaying() && PlaysOnSilentDriver(session.Drivers()))
        return SilentDriverPlayText;
    return IdleText;
}

void CMainFrame::ShowSilentNotice(bool show)
{
    silentNotice = show;
    QStatusBar* status = statusBar();
    if (show)
        status->showMessage(SilentDriverPlayText);
    else if (status->currentMessage() == SilentDriverPlayText)
        status->showMessage(IdleText);
}

bool CMainFrame::event(QEvent* event)
{
    // A command's prompt while the pointer is on its item or button; the
    // resting text again when it leaves.
    if (event->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        statusBar()->showMessage(tip.isEmpty() ? RestingText() : tip);
        return true;
    }
    return QMainWindow::event(event);
}

void CMainFrame::BuildKeyLockPanes()
{
    const char* texts[] = {"CAP", "NUM", "SCRL"};
    for (size_t i = 0; i < keyLockPanes.size(); ++i) {
        auto* pane = new QLabel(texts[i], statusBar());
        pane->setObjectName(texts[i]);
        pane->setAlignment(Qt::AlignCenter);
        pane->setFrameShape(QFrame::Panel);
        pane->setFrameShadow(QFrame::Sunken);
        // Room for the lit text, so the bar does not move when a lock changes.
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance("SCRL") + 8);
        statusBar()->addPermanentWidget(pane);
        keyLockPanes[i] = pane;
    }
    ShowKeyLocks();
}

void CMainFrame::ShowKeyLocks()
{
    // Never lit where the desktop does not let a program read the locks.
    const KeyLocks locks = keyLocks.Read();
    const bool lit[] = {locks.caps, locks.num, locks.scroll};
    for (size_t i = 0; i < keyLockPanes.size(); ++i)
        keyLockPanes[i]->setEnabled(lit[i]);
}

void CMainFrame::MovePaneFocus(int step)
{
    QMdiSubWindow* active = area->activeSubWindow();
    auto* owner = active ? dynamic_cast<ISongWindowPanes*>(active->widget()) : nullptr;
    if (!owner)
        return;
    const std::vector<QWidget*> panes = owner->Panes();
    const int count = static_cast<int>(panes.size());
    if (count < 2)
        return;
    QWidget* focus = QApplication::focusWidget();
    int current = -1;
    for (int i = 0; i < count && current < 0; ++i)
        if (focus && (panes[static_cast<size_t>(i)] == focus || panes[static_cast<size_t>(i)]->isAncestorOf(focus)))
            current = i;
    // From outside every pane, F6 goes to the first and Shift+F6 to the last.
    const int next = current < 0 ? (step > 0 ? 0 : count - 1) : ((current + step) % count + count) % count;
    panes[static_cast<size_t>(next)]->setFocus(Qt::OtherFocusReason);
}

void CMainFrame::SetRecentFiles(const std::vector<std::string>& files)
{
    recentFiles = files;
    recentMenu->clear();
    int n = 1;
    for (const std::string& path : recentFiles) {
        QAction* entry = recentMenu->addAction(QString("&%1 %2").arg(n++).arg(QString::fromStdString(path)));
        // Queued: the open asks its save question, and on success clears
        // this menu, whose entry would be deleted under its own trigger.
        ConnectMenuCommand(entry, this, [this, path] {
            if (openRecentFile)
                openRecentFile(path);
        });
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

void CMainFrame::CreateSongWindows(const std::map<SongWindow, QWidget*>& views)
{
    if (!windows.empty())
        return;
    for (const WindowInfo& info : SongWindows) {
        QWidget* view = nullptr;
        if (auto given = views.find(info.which); given != views.end())
            view = given->second;
        if (!view) {
            // Empty views until the editors of the windows arrive.
            auto* label = new QLabel(info.title);
            label->setAlignment(Qt::AlignCenter);
            view = label;
        }
        // A window may come with a frame of its own around its view.
        auto* frame = dynamic_cast<CSongFrame*>(view);
        if (!frame) {
            if (view->objectName().isEmpty())
                view->setObjectName(info.title);
            frame = new CSongFrame(info.title, view);
        }
        area->addSubWindow(frame);
        windows[info.which] = frame;
    }
    for (const WindowInfo& info : SongWindows)
        windows[info.which]->showMaximized();
    // The active song window's view takes the commands first.
    connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* window) {
        router.SetActiveView(window ? dynamic_cast<ICommandTarget*>(window->widget()) : nullptr);
        UpdateCommandStates();
    });
    QMdiSubWindow* active = area->activeSubWindow();
    router.SetActiveView(active ? dynamic_cast<ICommandTarget*>(active->widget()) : nullptr);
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

void CMainFrame::SetSongTitle(const std::string& songTitle)
{
    title = QString::fromStdString(songTitle) + " - Quom";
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
    for (auto& [id, action] : actions) {
        // The bars' own show and hide items keep Qt's states.
        if (id == cmd::ViewMaster || id == cmd::ViewTime || id == cmd::ViewToolbar || id == cmd::ViewStatusBar)
            continue;
        CommandState state = router.Update(id);
        action->setEnabled(state.enabled);
        if (action->isCheckable())
            action->setChecked(state.checked);
    }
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

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // A running recording is closed before anything else.
    session.Recorder().Stop();
    if (canClose && !canClose()) {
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
            if (openDroppedFile)
                openDroppedFile(url.toLocalFile().toStdString());
            return;
        }
    }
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

void CMainFrame::SaveDockState()
{
    // An opaque layout of Qt's own, kept as text.
    settings.WriteString("DockState", "Layout", saveState().toBase64().toStdString());
}

void CMainFrame::RestoreDockState()
{
    std::string state = settings.GetString("DockState", "Layout");
    if (!state.empty())
        restoreState(QByteArray::fromBase64(QByteArray::fromStdString(state)));
}

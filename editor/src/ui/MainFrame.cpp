// The main window's frame: its making and taking down, the song windows
// in its area with the pane focus, its title, closing, dropped files and
// the bars' layout. The commands, menus and toolbar are in
// MainFrameCommands.cpp, the status bar in MainFrameStatusBar.cpp, Play,
// Pause, the master and time bars and the timer in MainFrameTransport.cpp,
// the tool windows in MainFrameToolWindows.cpp.
#include "ui/MainFrame.h"

#include "core/recorder/HardDiskRecorder.h"
#include "core/session/SongSession.h"
#include "ui/AcceleratorFilter.h"
#include "ui/SongFrame.h"
#include "ui/SongWindowList.h"
#include "ui/SongWindowPanes.h"
#include "ui/tools/CpuMonitorDlg.h"
#include "ui/tools/HardDiskRecorderDlg.h"

#include <platform/Settings.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QSocketNotifier>
#include <QUrl>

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
    ShowStatus({});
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

void CMainFrame::CreateSongWindows(const std::map<SongWindow, QWidget*>& views)
{
    if (!windows.empty())
        return;
    for (const SongWindowInfo& info : SongWindows) {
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
    for (const SongWindowInfo& info : SongWindows)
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

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // A running recording is closed before anything else.
    session.Recorder().Stop();
    if (canClose && !canClose()) {
        // The song stays, stopped (canClose lowered the output's hold).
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

// The main window: menus, toolbar, status bar, the master bar and the time
// bar around the five song windows, Play and Pause, and the 50 ms timer
// that pumps the session (the player's posted values, the parameter
// windows' refresh, other threads' changes). Play on the Silent driver
// says in the status bar why nothing is heard.
//
// Every menu item, toolbar button and key chord goes through the command
// router: the active view (the view of the active song window), then this
// window, then the application. Chords are taken before any view sees the
// key (see AcceleratorFilter). The master bar shows what the change stream
// tells and edits through the session.
#pragma once

#include "core/commands/Accelerators.h"
#include "core/commands/CommandRouter.h"
#include "ui/KeyLockReader.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

class CAcceleratorFilter;
class CCpuMonitorDlg;
class CHardDiskRecorderDlg;
class CMasterBar;
class IUserPrompts;
class CTimeBar;
class CSongFrame;
class CSongSession;
class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QSocketNotifier;
struct SongChange;
namespace platform {
class Settings;
}

enum class SongWindow { Machines, Patterns, WaveTable, Sequence, Info };

class CMainFrame : public QMainWindow, public ICommandTarget {
public:
    static constexpr int TimerMs = 50;

    CMainFrame(CSongSession& session, CCommandRouter& router, platform::Settings& settings);
    ~CMainFrame() override;

    // The five song windows, made once for the first song. A window's view
    // may be handed in, or its whole frame (a CSongFrame around its view);
    // the others are empty until their editors arrive.
    void CreateSongWindows(const std::map<SongWindow, QWidget*>& views = {});
    CSongFrame* Window(SongWindow which) const;
    void SetSongTitle(const std::string& title);
    void SetRecentFiles(const std::vector<std::string>& files);
    // A progress text in the status bar; empty gives the resting text back.
    void ShowStatus(const std::string& text);
    // The time display runs once start-up is over.
    void SetStartupFinished(bool finished) { startupFinished = finished; }
    // Who answers the tool windows' questions; must outlive this window.
    void SetPrompts(IUserPrompts* userPrompts) { prompts = userPrompts; }

    // Asked before the window closes: false keeps it open.
    std::function<bool()> canClose;
    std::function<void(const std::string& path)> openRecentFile;
    std::function<void(const std::string& path)> openDroppedFile;

    void OnPlay();
    void OnPause();
    // One run of the UI timer (public for tests); nothing before start-up is over.
    void OnTimer();
    void DrawTimeDisplay();

    // View > CPU monitor and View > Hard Disk Recorder: made by the command,
    // deleted by it again or by their own close; null while closed.
    void ToggleCpuMonitor();
    void ToggleRecorder();
    CCpuMonitorDlg* CpuMonitor() const;
    CHardDiskRecorderDlg* RecorderWindow() const;

    CMasterBar* MasterBar() const { return masterBar; }
    CTimeBar* TimeBar() const { return timeBar; }
    QAction* Action(int id) const;
    // The status bar's "CAP", "NUM" and "SCRL" panes, enabled while lit.
    QLabel* KeyLockPane(int pane) const { return keyLockPanes[static_cast<size_t>(pane)]; }
    bool KeyLocksReadable() const { return keyLocks.Readable(); }
    // F6 (step 1) and Shift+F6 (step -1): the focus goes to the next or
    // previous pane of the active song window, round.
    void MovePaneFocus(int step);
    // A chord of a command that has no menu item (views add theirs).
    void AddAccelerator(KeyChord chord, int command) { accelerators.Add(chord, command); }
    // Enabled and checked as the command router says.
    void UpdateCommandStates();
    // The bars' layout, kept in the settings section "DockState".
    void SaveDockState();
    void RestoreDockState();

    bool OnCommand(int id) override;
    bool UpdateCommand(int id, CommandState& state) override;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QAction* AddAction(int id, const QString& text, const QString& tip, QKeySequence key = {});
    void BuildActions();
    void BuildMenus();
    void BuildToolBar();
    void BuildBars();
    void ActivateWindow(SongWindow which);
    void AddAccelerators();
    void OnChange(const SongChange& change);
    void OnSliderMoved(int position);
    void BuildKeyLockPanes();
    void ShowKeyLocks();
    // What the status bar's message pane shows when no tip or progress
    // text is up: the idle text, or the Silent driver's line.
    QString RestingText() const;
    void ShowSilentNotice(bool show);

    CSongSession& session;
    CCommandRouter& router;
    platform::Settings& settings;
    QMdiArea* area;
    CMasterBar* masterBar = nullptr;
    CTimeBar* timeBar = nullptr;
    QMenu* recentMenu = nullptr;
    std::vector<std::string> recentFiles;
    std::map<int, QAction*> actions;
    CAcceleratorTable accelerators;
    CAcceleratorFilter* acceleratorFilter = nullptr;
    std::map<SongWindow, CSongFrame*> windows;
    QTimer timer;
    QSocketNotifier* wakeNotifier = nullptr;
    int subscription = 0;
    QPointer<CCpuMonitorDlg> cpuMonitor;
    QPointer<CHardDiskRecorderDlg> recorderWindow;
    IUserPrompts* prompts = nullptr;
    QElapsedTimer playStart;
    CKeyLockReader keyLocks;
    std::array<QLabel*, 3> keyLockPanes{};
    QString title = "Quom";
    bool startupFinished = false;
    // Play was last used on the Silent driver.
    bool silentNotice = false;
};

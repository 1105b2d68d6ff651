// The main window: menus, toolbar, status bar, the master bar and the time
// bar around the five song windows, Play and Pause, and the 50 ms timer
// that carries what the player posts to the windows.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>

#include <map>

class CQuomApp;
class CMasterBar;
class CTimeBar;
class CSongFrame;
class QAction;
class QMdiArea;
class QMenu;

enum class SongWindow { Machines, Patterns, WaveTable, Sequence, Info };

class CMainFrame : public QMainWindow {
public:
    static constexpr int TimerMs = 50;

    explicit CMainFrame(CQuomApp& app);
    ~CMainFrame() override;

    // The five song windows, made once for the first song.
    void CreateSongWindows();
    CSongFrame* Window(SongWindow which) const;
    void UpdateTitle();
    void UpdateRecentFiles();
    // A progress text in the status bar; empty gives the idle text back.
    void ShowStatus(const std::string& text);

    void OnPlay();
    void OnPause();
    // One run of the UI timer (public for tests).
    void OnTimer();
    void DrawTimeDisplay();

    CMasterBar* MasterBar() const { return masterBar; }
    CTimeBar* TimeBar() const { return timeBar; }
    QAction* Action(int id) const;
    int KnownBpm() const { return bpm; }
    int KnownTpb() const { return tpb; }
    // The bars' layout, kept in the settings section "DockState".
    void SaveDockState();
    void RestoreDockState();

protected:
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
    void UpdateCommandStates();
    void SyncMasterBar();
    void UpdateLevelMeters();
    void CommitBpm(int value);
    void CommitTpb(int value);

    CQuomApp& app;
    QMdiArea* area;
    CMasterBar* masterBar = nullptr;
    CTimeBar* timeBar = nullptr;
    QMenu* recentMenu = nullptr;
    std::map<int, QAction*> actions;
    std::map<SongWindow, CSongFrame*> windows;
    QTimer timer;
    QElapsedTimer playStart;
    // The tempo as the frame last learned it from the player or its edits.
    QString title = "Quom";
    int bpm = 125;
    int tpb = 4;
};

// The main window's commands: the actions with their key chords, the menus,
// the toolbar and the recent files, and what this window does with the
// commands the router hands it.
#include "ui/MainFrame.h"

#include "core/session/SongSession.h"
#include "ui/CommandIds.h"
#include "ui/KeyTranslator.h"
#include "ui/MenuCommand.h"
#include "ui/SongFrame.h"
#include "ui/SongWindowList.h"
#include "ui/tools/CpuMonitorDlg.h"
#include "ui/tools/HardDiskRecorderDlg.h"

#include <song/Song.h>

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

// Creates an action for a command id, registers it in the id map and on the window, and enters its
// first key chord into the accelerator table.
QAction* CMainFrame::AddAction(int id, const QString& text, const QString& tip, QKeySequence key)
{
    auto* action = new QAction(text, this);
    // The prompt goes to the status bar, the part after the newline is the tooltip.
    int split = tip.indexOf('\n');
    // For "Create a new song\nNew", the status bar shows "Create a new song" and the tooltip shows
    // "New". Without a newline, both get the whole text.
    action->setStatusTip(split < 0 ? tip : tip.left(split));
    action->setToolTip(split < 0 ? tip : tip.mid(split + 1));
    if (!key.isEmpty()) {
        // The chord runs through the accelerator table; the shortcut is
        // what the menus show, and it acts only where no widget of this
        // window has the focus.
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        // Only the sequence's first combination reaches the table. Extra chords go in through
        // AddAccelerators.
        accelerators.Add(ChordOf(key[0]), id);
    }
    // Added to the window itself, so the shortcuts of actions with no menu item or button, such as
    // EditUndo, still act.
    addAction(action);
    // A repeated id would replace the earlier entry, and Action would no longer find the first.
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
    // This replaces the shortcut set by AddAction with two. The table holds only the first chord,
    // and the second ones are added in AddAccelerators.
    Action(cmd::EditCut)->setShortcuts({QKeySequence("Ctrl+X"), QKeySequence("Shift+Del")});
    Action(cmd::EditCopy)->setShortcuts({QKeySequence("Ctrl+C"), QKeySequence("Ctrl+Ins")});
    Action(cmd::EditPaste)->setShortcuts({QKeySequence("Ctrl+V"), QKeySequence("Shift+Ins")});
    // The info view's; no menu item.
    AddAction(cmd::EditUndo, "&Undo", "Undo")->setShortcuts({QKeySequence("Ctrl+Z"), QKeySequence("Alt+Backspace")});
    AddAction(cmd::ViewCpuMonitor, "&CPU monitor", "Show or hide CPU Monitor\nToggle CPU Monitor");
    AddAction(cmd::ViewRecorder, "Hard Disk Recorder", "Show or hide Hard Disk Recorder");
    AddAction(cmd::TipOfTheDay, "&Tip of the Day...", "Displays a Tip of the Day.");
    AddAction(cmd::AppAbout, "&About Quom...", "Display program information");
    // The Qt key converts to a one-key QKeySequence, so F2 enters both the shortcut and the
    // accelerator table.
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
    // Their checked state is set from the router's answer in UpdateCommandStates, not by Qt's
    // toggling alone.
    for (int id : {cmd::ViewPatterns, cmd::ViewMachines, cmd::ViewSequence, cmd::ViewWaveTable, cmd::ViewInfo,
                   cmd::Play, cmd::FreeAudioDevice, cmd::ViewCpuMonitor, cmd::ViewRecorder})
        Action(id)->setCheckable(true);

    // Every action is routed rather than handled here, so the active view gets its command first.
    // The states are refreshed afterwards because a command may change them. The id is copied for
    // the lambda's capture.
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
    // vkey::Function(6) is F6; with Shift it goes the other way through MovePaneFocus.
    accelerators.Add({vkey::Function(6)}, cmd::NextPane);
    accelerators.Add({vkey::Function(6), false, true, false}, cmd::PreviousPane);
    // The pattern window's commands.
    accelerators.Add({vkey::Return, true, false, false}, cmd::NewPattern);
    accelerators.Add({vkey::KeypadEnter, true, false, false}, cmd::NewPattern);
    accelerators.Add({vkey::Backspace, true, false, false}, cmd::PatternProperties);
    accelerators.Add({vkey::Return, true, true, false}, cmd::CreatePatternCopy);
    accelerators.Add({vkey::KeypadEnter, true, true, false}, cmd::CreatePatternCopy);
    // KeypadPlus and KeypadMinus come only with the keypad modifier, so Ctrl with the main block's
    // plus or minus does not match.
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
    // Play and Pause from the recorder and the other tool windows too: a
    // take started there must not record a song that stands still.
    accelerators.AllowInToolWindows(cmd::Play);
    accelerators.AllowInToolWindows(cmd::Pause);
}

// Returns true when this window handled the command. False lets the router pass it on.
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
    // The view commands come from the SongWindows table. Each activates its song window.
    for (const SongWindowInfo& info : SongWindows) {
        if (info.command == id) {
            ActivateWindow(info.which);
            return true;
        }
    }
    return false;
}

// A true return claims the command. AppExit and the pane commands are claimed with the state left
// as passed in.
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
        // Without prompts the recorder window cannot ask its questions, so it stays disabled.
        state.enabled = song && prompts;
        state.checked = recorderWindow != nullptr;
        return true;
    default:
        break;
    }
    for (const SongWindowInfo& info : SongWindows) {
        if (info.command == id) {
            QMdiSubWindow* active = area->activeSubWindow();
            // Checked only for the active song window's command, so at most one view item is
            // checked.
            state.checked = active && active == Window(info.which);
            return true;
        }
    }
    return false;
}

void CMainFrame::UpdateCommandStates()
{
    for (auto& [id, action] : actions) {
        // The bars' own show and hide items keep Qt's states.
        if (id == cmd::ViewMaster || id == cmd::ViewTime || id == cmd::ViewToolbar || id == cmd::ViewStatusBar)
            continue;
        CommandState state = router.Update(id);
        action->setEnabled(state.enabled);
        // Only checkable actions take the checked state; for others it is ignored.
        if (action->isCheckable())
            action->setChecked(state.checked);
    }
}

// Needs the actions from BuildActions, so the constructor must call it first. It also creates
// recentMenu, which SetRecentFiles needs.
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
        // Enabled states are refreshed just before a menu opens, since the song or active view may
        // have changed.
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommandStates(); });
        // The last item's prompt goes with the menu.
        connect(menu, &QMenu::aboutToHide, this, [this] { statusBar()->showMessage(RestingText()); });
    }
    // With no files the submenu is left empty and disabled.
    SetRecentFiles({});
}

// Rebuilds the whole submenu each time, numbering the entries from 1 as mnemonics; "&1 song.quo"
// opens with Alt+1. An empty list disables it.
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
    // A disabled submenu cannot be opened while empty.
    recentMenu->setEnabled(!recentMenu->isEmpty());
}

void CMainFrame::BuildToolBar()
{
    QToolBar* bar = addToolBar("Toolbar");
    bar->setObjectName("Toolbar");
    bar->setIconSize(QSize(16, 15));
    // 0 marks a separator, so a command whose id is 0 could not be placed on this bar.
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

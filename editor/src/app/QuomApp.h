// The application object: brings the studio up in a fixed order around
// its song session, makes the main window and the five song windows, turns
// the File commands into operations on the one song, opens help pages,
// frees the audio device (F12) and takes the studio down again.
// User-interface thread only.
#pragma once

#include "app/RecentFiles.h"
#include "app/UserPrompts.h"
#include "core/commands/CommandRouter.h"

#include <platform/MidiDevices.h>

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

class CMainFrame;
class CParametersDialogs;
class CPreferences;
class COpeningSongDlg;
class CQueuedNotify;
class CStudioMachinePrompts;
class IMachineViewPrompts;
class CSong;
class CSongSession;
namespace platform {
class Settings;
}

inline constexpr const char* HelpBrowserFailedText = "Can't start web browser";
// HelpBrowserFailedText, and on the next line the page, so that the user
// can open it some other way.
std::string HelpBrowserFailedMessage(const std::string& page);

// Hands a local page to the desktop's browser; false when none started.
bool OpenPageInBrowser(const std::string& path);

// The song a command line names (its first argument that is no option), or
// empty.
QString SongArgument(const QStringList& arguments);

struct QuomAppSetup {
    // Holds Gear/ and WaveOutput/; the running program's folder when empty.
    std::string programDirectory;
    // The settings store; the user's settings file when null.
    std::unique_ptr<platform::Settings> settings;
    // The MIDI input device; the first MIDI system that answers when null.
    std::unique_ptr<platform::MidiIn> midiIn;
    // Who answers questions; message boxes and file dialogs when null.
    IAppPrompts* prompts = nullptr;
    // Opens a help page; the desktop's browser when empty. False: it failed.
    std::function<bool(const std::string& path)> openPage;
    // Who answers the machine graph window; the studio's dialogs when null.
    IMachineViewPrompts* machinePrompts = nullptr;
};

class CQuomApp : public QObject, public ICommandTarget {
public:
    explicit CQuomApp(QuomAppSetup setup = {});
    ~CQuomApp() override;

    // Start-up; false ends the program, with StartFailureExitCode.
    bool InitInstance(const QStringList& arguments);
    // What the program returns when start-up failed: 0 for want of an audio
    // driver (the user has been told), 1 otherwise.
    int StartFailureExitCode() const { return startFailureExitCode; }
    // Shut-down, after the main window has closed.
    int ExitInstance();

    void OnFileNew();
    void OnFileOpen();
    bool OnFileSave();
    bool OnFileSaveAs();
    void OnRecentFile(const std::string& path);
    // Loads a song file into the one song; null when cancelled or failed.
    CSong* OpenDocumentFile(const std::string& path);
    // A later start of the studio handed this one its song: the main window
    // comes to the front and the song, unless path is empty, is opened as
    // File Open does (the save question first).
    void OnShellOpen(const std::string& path);
    void OnAppAbout();
    void OnTipOfTheDay();
    // Makes the tip dialog (which moves on by one tip) and shows it when its
    // start-up option is on.
    void ShowTipAtStartup();
    // The tips file: the start folder's own, else the one installed beside
    // the program.
    std::string TipsFile() const;
    // Where the Open and Save As dialogs start (see SongDialogFolder).
    std::string SongFolder() const;
    void OnFreeAudioDevice();
    bool DeviceFreed() const;
    void OpenHelpPage(const std::string& topic);
    // Any page or file in the desktop's viewer; false when that failed.
    bool OpenPage(const std::string& path) { return openPage(path); }
    // The preferences, modal over the main window; shown (or raised) here
    // without waiting for them to close.
    void OnPreferences();
    // The open preferences, or null.
    CPreferences* Preferences() const;

    // The main window asks before it closes: stops the player with waiting
    // and offers to save. False: the user cancelled.
    bool CanCloseSong();

    bool OnCommand(int id) override;
    bool UpdateCommand(int id, CommandState& state) override;

    CSongSession& Session() { return *session; }
    CCommandRouter& Commands() { return router; }
    // Null until the first song exists.
    CSong* Song() const;
    const std::string& SongTitle() const { return songTitle; }
    CMainFrame* MainFrame() const { return frame.get(); }
    // The machines' Parameters dialogs (tool windows of the main window).
    CParametersDialogs& ParametersDialogs() { return *parametersDialogs; }
    bool StartupFinished() const { return startupFinished; }
    // Help/ of the program folder when it is there, else of the start folder.
    const std::string& HelpDirectory() const { return helpDirectory; }
    const std::string& ProgramDirectory() const { return programDirectory; }
    CRecentFiles& RecentFiles() { return recent; }
    IAppPrompts& Prompts() { return *prompts; }
    CQueuedNotify& Notify() { return *notify; }
    platform::Settings& Settings() { return *settings; }

private:
    void CreateSong();
    // The save question for the current song; false when cancelled or
    // when the save that was asked for did not happen.
    bool SaveModified();
    bool SaveTo(const std::string& path);
    enum class OpenResult { Loaded, Cancelled, Failed };
    OpenResult Open(const std::string& path, bool askToSave = true);
    struct SongFileView FileView();
    // Reads the wave folders' tree again, as the wave table's Refresh does.
    void RefreshWaveTree();
    void SetSongTitle(const std::string& title, const std::string& path);
    void AddRecent(const std::string& path);
    void Tell(const std::string& text);

    std::string programDirectory;
    std::unique_ptr<platform::Settings> settings;
    std::unique_ptr<platform::MidiIn> midiIn;
    CWidgetPrompts widgetPrompts;
    IAppPrompts* prompts;
    std::function<bool(const std::string&)> openPage;
    IMachineViewPrompts* machinePrompts;
    std::unique_ptr<CStudioMachinePrompts> studioMachinePrompts;
    std::unique_ptr<CQueuedNotify> notify;
    std::unique_ptr<CSongSession> session;
    CCommandRouter router;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<CParametersDialogs> parametersDialogs;
    QPointer<CPreferences> preferences;
    std::unique_ptr<COpeningSongDlg> progress;
    CRecentFiles recent;
    std::string songTitle;
    std::string songPath;
    std::string startDirectory;
    std::string helpDirectory;
    bool startupFinished = false;
    int startFailureExitCode = 1;
    bool exited = false;
};

#include "app/QuomApp.h"

#include "app/MachineFileDialog.h"
#include "app/QueuedNotify.h"
#include "app/SongFiles.h"
#include "app/StudioMachinePrompts.h"
#include "core/prefs/PreferenceEdits.h"
#include "core/session/SongSession.h"
#include "core/wavetable/WaveFileLookup.h"
#include "ui/CommandIds.h"
#include "ui/MainFrame.h"
#include "ui/SongFrame.h"
#include "ui/envelope/WaveTableEnvelope.h"
#include "ui/params/ParametersDialogs.h"
#include "ui/machines/MachinesFrame.h"
#include "ui/machines/MachinesView.h"
#include "ui/pattern/PatternFrame.h"
#include "ui/sequence/SeqFrame.h"
#include "ui/prefs/PreferencesDialog.h"
#include "ui/wavetable/WaveTableView.h"
#include "ui/info/InfoTextView.h"
#include "ui/startup/AboutDlg.h"
#include "ui/startup/OpeningSongDlg.h"
#include "ui/startup/PaintAtOnce.h"
#include "ui/startup/SplashWindow.h"
#include "ui/startup/TipDlg.h"

#include <driverhost/AudioDriverHost.h>
#include <registry/MachineTypeRegistry.h>
#include <song/Song.h>
#include <songfile/SongDocumentIo.h>

#include <platform/ProgramFiles.h>
#include <platform/Settings.h>

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <filesystem>

QString SongArgument(const QStringList& arguments)
{
    for (int i = 1; i < arguments.size(); ++i)
        if (!arguments[i].startsWith('-'))
            return arguments[i];
    return {};
}

std::string HelpBrowserFailedMessage(const std::string& page)
{
    return std::string(HelpBrowserFailedText) + "\n" + page;
}

bool OpenPageInBrowser(const std::string& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

CQuomApp::CQuomApp(QuomAppSetup setup)
    : programDirectory(std::move(setup.programDirectory)), settings(std::move(setup.settings)),
      midiIn(std::move(setup.midiIn)),
      prompts(setup.prompts ? setup.prompts : &widgetPrompts), openPage(std::move(setup.openPage)),
      machinePrompts(setup.machinePrompts)
{
    if (programDirectory.empty())
        programDirectory = platform::ProgramDirectory();
    if (!settings)
        settings = platform::Settings::OpenUserSettings();
    if (!openPage)
        openPage = OpenPageInBrowser;
    notify = std::make_unique<CQueuedNotify>(
        [this](const std::string& text, const std::string& caption) { prompts->Message(text, caption); });
}

CQuomApp::~CQuomApp() { ExitInstance(); }

void CQuomApp::Tell(const std::string& text) { prompts->Message(text, MessageCaption); }

CSong* CQuomApp::Song() const { return session && session->HasSong() ? &session->Song() : nullptr; }

bool CQuomApp::InitInstance(const QStringList& arguments)
{
    startupFinished = false;
    recent.Load(*settings);
    SongSessionSetup sessionSetup;
    sessionSetup.settings = settings.get();
    sessionSetup.messages = notify.get();
    session = std::make_unique<CSongSession>(sessionSetup);
    // Read before any window is made: the wave table builds its tree from them.
    session->WaveDirectories().Load(*settings);
    router.AddTarget(this);
    if (!machinePrompts) {
        CStudioMachinePrompts::Hooks hooks;
        hooks.showParameters = [this](CHostMachine& machine) { parametersDialogs->Show(&machine); };
        hooks.openHelpTopic = [this](const std::string& topic) { OpenHelpPage(topic); };
        hooks.openPage = [this](const std::string& path) { return OpenPage(path); };
        hooks.tell = [this](const std::string& text) { Tell(text); };
        studioMachinePrompts = std::make_unique<CStudioMachinePrompts>(*session, std::move(hooks));
        machinePrompts = studioMachinePrompts.get();
    }

    frame = std::make_unique<CMainFrame>(*session, router, *settings);
    frame->canClose = [this] { return CanCloseSong(); };
    frame->openRecentFile = [this](const std::string& path) { OnRecentFile(path); };
    frame->openDroppedFile = [this](const std::string& path) { OpenDocumentFile(path); };
    frame->SetRecentFiles(recent.Files());
    frame->SetPrompts(prompts);
    widgetPrompts.SetOwner(frame.get());
    parametersDialogs = std::make_unique<CParametersDialogs>(*session, frame.get());
    if (studioMachinePrompts)
        studioMachinePrompts->SetOwner(frame.get());
    // A splash at every start: the studio is never started for embedding.
    CSplashWindow::EnableSplash(true);
    CSplashWindow::ShowSplash(frame.get());
    struct SplashGoes {
        ~SplashGoes() { CSplashWindow::HideSplash(); }
    } splashGoes;

    // The driver exists before the song, whose master takes its rate.
    if (session->StartAudioDriver(programDirectory + "/WaveOutput") == AudioDriverStart::NoDrivers) {
        notify->ShowPending();
        startFailureExitCode = NoAudioDriversExitCode;
        return false;
    }

    // A song named on the command line is loaded into a song that is made
    // first, with its windows, as the first File New does.
    const QString named = SongArgument(arguments);
    const std::string file = named.isEmpty() ? std::string() : QFileInfo(named).absoluteFilePath().toStdString();
    OnFileNew();
    frame->showMaximized();
    PaintAtOnce(*frame);

    // Machine types are known before the named song is read, or every
    // plug-in machine of it would be reported missing.
    CSplashWindow::SetStatus("Loading Machines...");
    session->LoadMachineTypes(programDirectory);
    LendFileDialogToMachines(session->MachineTypes(), prompts);
    // Before the named song: its waves are looked for in the tree.
    CSplashWindow::SetStatus("Reading Wave Tree...");
    RefreshWaveTree();
    // The song was made just now: no save question before it is replaced.
    if (!file.empty()) {
        if (Open(file, false) != OpenResult::Loaded) {
            notify->ShowPending();
            return false;
        }
    }
    // The named controllers are known before the input delivers any.
    CSplashWindow::SetStatus("Initializing...");
    session->MidiControllers().Load(*settings);
    session->Preferences().LoadMidiOutDevices();
    CSplashWindow::SetStatus("Initializing MIDI input...");
    session->OpenMidiInput(std::move(midiIn));
    notify->ShowPending();
    CSplashWindow::SetStatus("Initializing Oscillators...");
    session->StartEventTimer();
    CSplashWindow::HideSplash();

    startDirectory = QDir::currentPath().toStdString();
    // The help pages that come with the program (installed, or copied into
    // the build tree); a program folder without them falls back to Help/
    // under the folder the studio was started from.
    const std::string programHelp = programDirectory + "/Help/";
    helpDirectory = QFileInfo(QString::fromStdString(programHelp)).isDir() ? programHelp : startDirectory + "/Help/";
    ShowTipAtStartup();

    startupFinished = true;
    frame->SetStartupFinished(true);
    return true;
}

int CQuomApp::ExitInstance()
{
    if (exited)
        return 0;
    exited = true;
    router.RemoveTarget(this);
    delete preferences.data();
    // The dialogs read their machines: they go before the song does.
    parametersDialogs.reset();
    progress.reset();
    // The driver's thread and the MIDI and timer threads stop before the
    // windows and the song go.
    if (session) {
        session->Shutdown();
        LendFileDialogToMachines(session->MachineTypes(), nullptr);
    }
    frame.reset();
    // The machine types go with the session.
    session.reset();
    recent.Save(*settings);
    return 0;
}

void CQuomApp::CreateSong()
{
    // The info view is there before the song, to hear of its text; the
    // other views are made on the song.
    auto* info = new CInfoTextView(*session);
    session->CreateSong();
    PatternFrameServices services;
    services.tell = [this](const std::string& text) { Tell(text); };
    services.message = [this](const std::string& text, const std::string& caption) { prompts->Message(text, caption); };
    services.askYesNo = [this](const std::string& text, const std::string& caption) {
        return prompts->AskYesNo(text, caption);
    };
    services.openHelp = [this](const std::string& topic) { OpenHelpPage(topic); };
    SeqFrameServices sequence;
    sequence.askYesNo = services.askYesNo;
    sequence.openHelp = services.openHelp;
    auto* machines = new CMachinesView(*session, *machinePrompts, programDirectory);
    auto* waveTable = new CWaveTableView(*session, router, *prompts, services.openHelp);
    AttachEnvelopePanel(*waveTable, *session);
    frame->CreateSongWindows({{SongWindow::Machines, new CMachinesFrame(machines)},
                              {SongWindow::Patterns, new CPatternFrame(*session, services)},
                              {SongWindow::Sequence, new CSeqFrame(*session, sequence)},
                              {SongWindow::WaveTable, waveTable},
                              {SongWindow::Info, info}});
    SetSongTitle("Untitled", {});
}

void CQuomApp::SetSongTitle(const std::string& title, const std::string& path)
{
    songTitle = title;
    songPath = path;
    frame->SetSongTitle(title);
}

void CQuomApp::AddRecent(const std::string& path)
{
    recent.Add(path);
    frame->SetRecentFiles(recent.Files());
}

void CQuomApp::OnFileNew()
{
    if (!session->HasSong()) {
        CreateSong();
        return;
    }
    if (!SaveModified())
        return;
    if (session->ClearSong())
        SetSongTitle("Untitled", {});
}

bool CQuomApp::SaveModified()
{
    CSong* song = Song();
    if (!song || !song->IsModified())
        return true;
    switch (prompts->AskSave(songTitle)) {
    case SaveAnswer::Cancel:
        return false;
    case SaveAnswer::No:
        return true;
    case SaveAnswer::Yes:
        break;
    }
    return OnFileSave();
}

bool CQuomApp::OnFileSave() { return songPath.empty() ? OnFileSaveAs() : SaveTo(songPath); }

bool CQuomApp::OnFileSaveAs()
{
    if (!Song())
        return false;
    const std::string proposed =
        songPath.empty() ? (std::filesystem::path(SongFolder()) / songTitle).string() : songPath;
    std::string path = prompts->SaveSongName(proposed);
    return !path.empty() && SaveTo(path);
}

bool CQuomApp::SaveTo(const std::string& path)
{
    CEditorSongFileUi ui(FileView());
    if (!session->SaveSong(path, ui))
        return false;
    session->Song().SetModifiedFlag();
    SetSongTitle(SongTitleOf(path), path);
    AddRecent(path);
    return true;
}

std::string CQuomApp::SongFolder() const
{
    return SongDialogFolder(songPath, recent, QDir::homePath().toStdString());
}

void CQuomApp::OnFileOpen()
{
    std::string path = prompts->OpenSongName(SongFolder());
    if (!path.empty())
        OpenDocumentFile(path);
}

CSong* CQuomApp::OpenDocumentFile(const std::string& path)
{
    return Open(path) == OpenResult::Loaded ? Song() : nullptr;
}

void CQuomApp::OnShellOpen(const std::string& path)
{
    if (!frame)
        return;
    if (frame->isMinimized())
        frame->showMaximized();
    frame->raise();
    frame->activateWindow();
    if (!path.empty())
        OpenDocumentFile(path);
}

SongFileView CQuomApp::FileView()
{
    SongFileView view;
    view.message = [this](const std::string& text) { Tell(text); };
    view.openProgress = [this](const std::string& caption) {
        if (progress)
            progress->setWindowTitle(QString::fromStdString(caption));
        else
            progress = std::make_unique<COpeningSongDlg>(QString::fromStdString(caption), frame.get());
    };
    view.progress = [this](const std::string& text) {
        if (progress)
            progress->SetText(QString::fromStdString(text));
    };
    view.closeProgress = [this] { progress.reset(); };
    // One lookup for the whole load: it reads the tree again at most once.
    auto lookup = std::make_shared<CWaveFileLookup>(session->WaveDirTree(), [this] { RefreshWaveTree(); });
    view.findWave = [lookup](const std::string& name) { return lookup->Find(name); };
    return view;
}

void CQuomApp::RefreshWaveTree()
{
    // Through the window, whose browser shows the tree: it lets go of the
    // folder it shows as the tree is read.
    if (CSongFrame* window = frame ? frame->Window(SongWindow::WaveTable) : nullptr)
        if (auto* waveTable = dynamic_cast<CWaveTableView*>(window->widget())) {
            waveTable->RefreshWaveDirs();
            return;
        }
    session->WaveDirTree().Rebuild(session->WaveDirectories().Paths());
}

CQuomApp::OpenResult CQuomApp::Open(const std::string& path, bool askToSave)
{
    if (!session->HasSong())
        CreateSong();
    else if (askToSave && !SaveModified())
        return OpenResult::Cancelled;
    // On the screen before the load begins: during it nothing runs the
    // event loop.
    progress = std::make_unique<COpeningSongDlg>(QString::fromStdString("Opening " + SongTitleOf(path)), frame.get());
    progress->WaitUntilShown();
    CEditorSongFileUi ui(FileView());
    const SongOpenResult result = session->OpenSong(path, ui);
    progress.reset();
    // A file that did not open as a song file has left the song, its title
    // and its path as they were.
    if (result == SongOpenResult::Kept)
        return OpenResult::Failed;
    if (result == SongOpenResult::Damaged) {
        SetSongTitle("Untitled", {});
        return OpenResult::Failed;
    }
    SetSongTitle(SongTitleOf(path), path);
    AddRecent(path);
    return OpenResult::Loaded;
}

void CQuomApp::OnRecentFile(const std::string& path)
{
    // Only a file that does not load leaves the list; a cancelled save
    // question keeps it.
    if (Open(path) == OpenResult::Failed)
        recent.Remove(path);
    frame->SetRecentFiles(recent.Files());
}

bool CQuomApp::CanCloseSong()
{
    if (!Song())
        return true;
    Song()->Stop(true);
    if (SaveModified())
        return true;
    // The song stays, stopped: held no longer, so that the wave preview and
    // the machines are heard again.
    Song()->ReleaseOutput();
    return false;
}

void CQuomApp::OnAppAbout()
{
    CAboutDlg about(frame.get());
    prompts->RunModal(about);
}

std::string CQuomApp::TipsFile() const
{
    const std::string own = (startDirectory.empty() ? QDir::currentPath().toStdString() : startDirectory) + "/tips.txt";
    return QFileInfo::exists(QString::fromStdString(own)) ? own : programDirectory + "/tips.txt";
}

void CQuomApp::OnTipOfTheDay()
{
    CTipDlg tips(*settings, TipsFile(), frame.get());
    prompts->RunModal(tips);
}

void CQuomApp::ShowTipAtStartup()
{
    CTipDlg tips(*settings, TipsFile(), frame.get());
    if (tips.Tips().ShowAtStartup())
        prompts->RunModal(tips);
}

void CQuomApp::OnFreeAudioDevice()
{
    if (CAudioDriverHost* drivers = session->Drivers())
        drivers->ToggleFreeAudioDevice();
}

bool CQuomApp::DeviceFreed() const
{
    CAudioDriverHost* drivers = session ? session->Drivers() : nullptr;
    return drivers && drivers->DeviceFreed();
}

void CQuomApp::OpenHelpPage(const std::string& topic)
{
    const std::string page = helpDirectory + topic + ".html";
    if (!openPage(page))
        Tell(HelpBrowserFailedMessage(page));
}

CPreferences* CQuomApp::Preferences() const { return preferences; }

void CQuomApp::OnPreferences()
{
    if (preferences) {
        preferences->raise();
        return;
    }
    preferences = new CPreferences(*session, *prompts, frame.get());
    preferences->setAttribute(Qt::WA_DeleteOnClose);
    preferences->setWindowModality(Qt::ApplicationModal);
    preferences->show();
}

bool CQuomApp::OnCommand(int id)
{
    switch (id) {
    case cmd::FileNew:
        OnFileNew();
        return true;
    case cmd::FileOpen:
        OnFileOpen();
        return true;
    case cmd::FileSave:
        OnFileSave();
        return true;
    case cmd::FileSaveAs:
        OnFileSaveAs();
        return true;
    case cmd::FreeAudioDevice:
        OnFreeAudioDevice();
        return true;
    case cmd::HelpContents:
    case cmd::ContextHelp:
        OpenHelpPage("index");
        return true;
    case cmd::ViewPreferences:
        OnPreferences();
        return true;
    case cmd::AppAbout:
        OnAppAbout();
        return true;
    case cmd::TipOfTheDay:
        OnTipOfTheDay();
        return true;
    default:
        return false;
    }
}

bool CQuomApp::UpdateCommand(int id, CommandState& state)
{
    switch (id) {
    case cmd::FileNew:
    case cmd::FileOpen:
    case cmd::HelpContents:
    case cmd::ContextHelp:
    case cmd::ViewPreferences:
    case cmd::AppAbout:
    case cmd::TipOfTheDay:
        return true;
    case cmd::FileSave:
    case cmd::FileSaveAs:
        state.enabled = Song() != nullptr;
        return true;
    case cmd::FreeAudioDevice:
        state.checked = DeviceFreed();
        return true;
    default:
        return false;
    }
}

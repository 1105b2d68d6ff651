#include "app/QuomApp.h"

#include "app/MachineFileDialog.h"

#include "app/QueuedNotify.h"
#include "app/SongFiles.h"
#include "ui/MainFrame.h"

#include <driverhost/AudioDriverHost.h>
#include <events/DriverPositions.h>
#include <events/EventTimer.h>
#include <graph/MachineType.h>
#include <host/HostCallbacksImpl.h>
#include <host/MidiOutDevices.h>
#include <midi/MidiInput.h>
#include <midi/MidiInputSettings.h>
#include <osc/OscillatorTables.h>
#include <player/Playback.h>
#include <player/Player.h>
#include <registry/MachineTypeRegistry.h>
#include <song/Song.h>
#include <songfile/SongDocumentIo.h>

#include <platform/ProgramFiles.h>
#include <platform/Settings.h>

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

CQuomApp::CQuomApp(QuomAppSetup setup)
    : programDirectory(std::move(setup.programDirectory)), settings(std::move(setup.settings)),
      prompts(setup.prompts ? setup.prompts : &widgetPrompts), openPage(std::move(setup.openPage))
{
    if (programDirectory.empty())
        programDirectory = platform::ProgramDirectory();
    if (!settings)
        settings = platform::Settings::OpenUserSettings();
    if (!openPage)
        openPage = [](const std::string& path) {
            return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
        };
    notify = std::make_unique<CQueuedNotify>(
        [this](const std::string& text, const std::string& caption) { prompts->Message(text, caption); });
}

CQuomApp::~CQuomApp() { ExitInstance(); }

void CQuomApp::Tell(const std::string& text) { prompts->Message(text, MessageCaption); }

bool CQuomApp::InitInstance(const QStringList& arguments)
{
    startupFinished = false;
    SetEditorNotify(notify.get());
    recent.Load(*settings);
    MachineTypeRegistry().RegisterMaster();

    frame = std::make_unique<CMainFrame>(*this);
    widgetPrompts.SetOwner(frame.get());

    // The driver exists before the song, whose master takes its rate.
    driverHost = std::make_unique<CAudioDriverHost>(*settings, nullptr, PlayerAudioCallback);
    if (driverHost->InitAudioDrivers(programDirectory + "/WaveOutput") == AudioDriverStart::NoDrivers) {
        notify->ShowPending();
        return false;
    }

    // A song named on the command line is loaded into a song that is made
    // first, with its windows, as the first File New does.
    std::string file;
    for (int i = 1; i < arguments.size(); ++i)
        if (!arguments[i].startsWith('-')) {
            file = QFileInfo(arguments[i]).absoluteFilePath().toStdString();
            break;
        }
    OnFileNew();
    frame->showMaximized();

    // Machine types are known before the named song is read, or every
    // plug-in machine of it would be reported missing.
    MachineTypeRegistry().LoadAll(programDirectory);
    LendFileDialogToMachines(prompts);
    // The song was made just now: no save question before it is replaced.
    if (!file.empty()) {
        if (!LoadSongFile(*song, file, FileView())) {
            notify->ShowPending();
            return false;
        }
        SetSongTitle(SongTitleOf(file), file);
        recent.Add(file);
    }
    OpenMidiInput();
    LoadOscillatorTables();

    startDirectory = QDir::currentPath().toStdString();
    helpDirectory = startDirectory + "/Help/";

    ProgramEventTimer().SetDriverPositions(driverHost.get());
    ProgramEventTimer().SetSongLock(song.get());
    StartEventTimer();
    startupFinished = true;
    return true;
}

int CQuomApp::ExitInstance()
{
    if (exited)
        return 0;
    exited = true;
    StopEventTimer();
    if (midiInput) {
        midiInput->Close();
        midiInput->SetSong(nullptr);
    }
    ProgramEventTimer().SetSongLock(nullptr);
    ProgramEventTimer().SetDriverPositions(nullptr);
    // The driver's thread calls into the player and the song: it stops
    // before either goes.
    if (hostCallbacks)
        hostCallbacks->SetDriverPositions(nullptr);
    driverHost.reset();
    InstallPlayer(nullptr);
    frame.reset();
    player.reset();
    song.reset();
    SetPluginEnvironment(&Playback().timing.info, nullptr);
    hostCallbacks.reset();
    midiInput.reset();
    LendFileDialogToMachines(nullptr);
    MachineTypeRegistry().FreeAll();
    recent.Save(*settings);
    SetEditorNotify(nullptr);
    return 0;
}

void CQuomApp::CreateSong()
{
    song = std::make_unique<CSong>(&MachineTypeRegistry());
    midiOut = std::make_unique<CMidiOutDevices>();
    hostCallbacks = std::make_unique<CHostCallbacksImpl>(*song, song->GetWaveTable(), ProgramEventTimer(), *midiOut);
    hostCallbacks->SetDriverPositions(driverHost.get());
    SetPluginEnvironment(&Playback().timing.info, hostCallbacks.get());
    frame->CreateSongWindows();
    song->OnNewDocument();
    player = std::make_unique<CPlayer>(*song, *song);
    InstallPlayer(player.get());
    SetSongTitle("Untitled", {});
}

void CQuomApp::OpenMidiInput()
{
    std::unique_ptr<platform::MidiIn> device;
    for (platform::MidiBackend backend : platform::AvailableMidiBackends()) {
        std::string error;
        if ((device = platform::CreateMidiIn(backend, "Quom", error)))
            break;
    }
    midiInput = std::make_unique<CMidiInput>(std::move(device), song.get());
    // A device that does not open is told and start-up goes on without it.
    OpenStoredMidiInput(*midiInput, *settings);
    notify->ShowPending();
}

void CQuomApp::SetSongTitle(const std::string& title, const std::string& path)
{
    songTitle = title;
    songPath = path;
    frame->UpdateTitle();
}

void CQuomApp::OnFileNew()
{
    if (!song) {
        CreateSong();
        return;
    }
    if (!SaveModified())
        return;
    song->Stop(true);
    if (song->NewSong())
        SetSongTitle("Untitled", {});
}

bool CQuomApp::SaveModified()
{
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
    if (!song)
        return false;
    std::string path = prompts->SaveSongName(songPath.empty() ? songTitle : songPath);
    return !path.empty() && SaveTo(path);
}

bool CQuomApp::SaveTo(const std::string& path)
{
    if (!SaveSongFile(*song, path, FileView()))
        return false;
    song->SetModifiedFlag();
    SetSongTitle(SongTitleOf(path), path);
    recent.Add(path);
    return true;
}

SongFileView CQuomApp::FileView()
{
    SongFileView view;
    view.message = [this](const std::string& text) { Tell(text); };
    view.progress = [this](const std::string& text) { frame->ShowStatus(text); };
    return view;
}

void CQuomApp::OnFileOpen()
{
    std::string path = prompts->OpenSongName();
    if (!path.empty())
        OpenDocumentFile(path);
}

CSong* CQuomApp::OpenDocumentFile(const std::string& path)
{
    return Open(path) == OpenResult::Loaded ? song.get() : nullptr;
}

CQuomApp::OpenResult CQuomApp::Open(const std::string& path)
{
    if (!song) {
        CreateSong();
    } else {
        if (!SaveModified())
            return OpenResult::Cancelled;
        song->Stop(true);
        if (!song->NewSong())
            return OpenResult::Failed;
        SetSongTitle("Untitled", {});
    }
    if (!LoadSongFile(*song, path, FileView()))
        return OpenResult::Failed;
    SetSongTitle(SongTitleOf(path), path);
    recent.Add(path);
    return OpenResult::Loaded;
}

void CQuomApp::OnRecentFile(const std::string& path)
{
    // Only a file that does not load leaves the list; a cancelled save
    // question keeps it.
    if (Open(path) == OpenResult::Failed)
        recent.Remove(path);
    frame->UpdateRecentFiles();
}

bool CQuomApp::CanCloseSong()
{
    if (!song)
        return true;
    song->Stop(true);
    return SaveModified();
}

void CQuomApp::OnFreeAudioDevice()
{
    if (driverHost)
        driverHost->ToggleFreeAudioDevice();
}

bool CQuomApp::DeviceFreed() const { return driverHost && driverHost->DeviceFreed(); }

void CQuomApp::OpenHelpPage(const std::string& topic)
{
    if (!openPage(helpDirectory + topic + ".html"))
        Tell(HelpBrowserFailedText);
}

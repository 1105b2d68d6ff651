/*
 * End-to-end tests of the studio application: each builds a TestStudio, starts it with optional
 * settings text, a program folder or a command line, drives menu actions or the app's handlers,
 * and checks windows, songs, settings and what the fake prompts recorded as messages and save
 * questions. Most tests end by queuing a No answer and closing the main frame, because closing
 * asks about unsaved changes. Checks that depend on time go through TestStudio::RunUntil, which
 * polls a condition until it holds or a timeout in milliseconds passes.
 */
#include "TestApp.h"

#include "app/QueuedNotify.h"
#include "ui/CommandIds.h"
#include "ui/LevelMeter.h"
#include "ui/MainFrame.h"
#include "ui/MasterBar.h"
#include "ui/SongFrame.h"
#include "ui/TimeBar.h"
#include "ui/startup/SplashWindow.h"

#include "core/session/SongSession.h"

#include <driverhost/AudioDriverHost.h>
#include <hostmachine/HostMachine.h>
#include <player/Playback.h>
#include <song/Song.h>
#include <wave/Wave.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A loud wave of a few seconds for the preview voice, so that the master
// output, and with it the meters, carry a signal.
void StartLoudPreview(CSong& song)
{
    auto* wave = new CWave(song);
    // count is 44100 * 4 = 176400 samples, four seconds at 44100 Hz.
    const int count = 44100 * 4;
    auto samples = std::make_unique<int16_t[]>(count);
    // Every sample is a constant 16000, about half of the int16 range, so any peak the meters
    // measure is above zero.
    std::fill(samples.get(), samples.get() + count, int16_t{16000});
    // The sample buffer is moved into the layer. An ASSERT failing here returns from this helper
    // only, not from the test that called it.
    ASSERT_TRUE(wave->AddLayer(0x41, std::move(samples), count, 44100));
    // Playback is started while the song is locked, and the lock is released right after; if Lock
    // fails, the helper returns before anything plays.
    ASSERT_TRUE(song.Lock());
    g_StartPlayWave(song.GetPlayback(), wave, true);
    song.Unlock();
}

}  // namespace

// After start there is one song holding only the Master machine, a maximized frame titled after
// the untitled song, and the five song windows with their titles.
TEST(QuomApp, StartsWithOneSongPlaysThroughTheSilentDriverAndAsksBeforeClosing)
{
    TestStudio studio;
    ASSERT_TRUE(studio.Start());
    CQuomApp& app = *studio.app;
    CMainFrame& frame = *app.MainFrame();
    ASSERT_TRUE(app.StartupFinished());
    ASSERT_NE(app.Song(), nullptr);
    CSong& song = *app.Song();
    ASSERT_EQ(song.Machines().size(), 1u);
    EXPECT_EQ(song.Machines()[0]->GetName(), "Master");
    EXPECT_EQ(frame.windowTitle(), "Untitled - Quom");
    EXPECT_TRUE(frame.windowState() & Qt::WindowMaximized);
    const std::pair<SongWindow, const char*> windows[] = {{SongWindow::Machines, "Machines"},
                                                          {SongWindow::Patterns, "Pattern Editor"},
                                                          {SongWindow::WaveTable, "Wavetable"},
                                                          {SongWindow::Sequence, "Sequence Editor"},
                                                          {SongWindow::Info, "Info"}};
    for (auto [which, title] : windows) {
        ASSERT_NE(frame.Window(which), nullptr) << title;
        EXPECT_EQ(frame.Window(which)->windowTitle(), title);
    }
    EXPECT_TRUE(studio.prompts.messages.empty());

    StartLoudPreview(song);
    // With the loud preview running and the song playing, the loop below polls for up to 5000 ms
    // until a meter has shown a peak and both time bar fields have left their zero readings.
    frame.Action(cmd::Play)->trigger();
    EXPECT_TRUE(song.IsPlaying());
    int loudest = 0;
    // The time bar's texts at rest, trailing space included; the wait ends only when both fields
    // differ from these.
    const QString stopped[] = {"Elapsed 0:00:00:0 ", "Current 0:00:00:0 "};
    bool moved = TestStudio::RunUntil(
        [&] {
            // loudest keeps the highest peak seen so far on either meter, so one nonzero reading
            // is enough even if later readings fall back to zero.
            loudest = std::max({loudest, frame.MasterBar()->LeftMeter()->Peak(), frame.MasterBar()->RightMeter()->Peak()});
            return loudest > 0 && frame.TimeBar()->Text(0) != stopped[0] && frame.TimeBar()->Text(1) != stopped[1];
        },
        5000);
    EXPECT_TRUE(moved) << frame.TimeBar()->Text(0).toStdString() << " / " << frame.TimeBar()->Text(1).toStdString()
                       << " / peak " << loudest;
    EXPECT_TRUE(frame.Action(cmd::Play)->isChecked());

    // Cancel keeps the window and the song, stopped; the output is held no
    // longer, so that the song's machines and the wave preview are heard.
    studio.prompts.saveAnswers = {SaveAnswer::Cancel};
    // close() returns whether the frame closed; with Cancel queued it stays open.
    EXPECT_FALSE(frame.close());
    EXPECT_FALSE(song.IsPlaying());
    EXPECT_FALSE(song.OutputHeld());
    EXPECT_EQ(app.Song(), &song);
    studio.prompts.saveAnswers = {SaveAnswer::No};
    EXPECT_TRUE(frame.close());
    // Two save questions are recorded, one per close attempt, each naming the untitled song.
    EXPECT_EQ(studio.prompts.saveQuestions, (std::vector<std::string>{"Untitled", "Untitled"}));
    // ExitInstance returns 0 after a normal close.
    EXPECT_EQ(app.ExitInstance(), 0);
}

// The splash names each step as it begins: the wave folders are read under
// "Reading Wave Tree...", after the machines and before the rest.
TEST(QuomApp, TheSplashShowsTheStartUpStepsInOrder)
{
    // A wave folder holding an empty kick.wav, set as the only wave dir, lets the watcher tell
    // whether the tree had been read when each status text appeared.
    QTemporaryDir waves;
    ASSERT_TRUE(waves.isValid());
    QFile kick(waves.path() + "/kick.wav");
    ASSERT_TRUE(kick.open(QIODevice::WriteOnly));
    kick.close();
    TestStudio studio("[Settings]\nnumWaveDirs=1\nWaveDir0=" + waves.path().toStdString() + "\n");
    std::vector<std::pair<std::string, bool>> steps;
    // For each status text the watcher records whether kick.wav is found in the session's wave
    // tree at that moment. It is removed right after Start, before any ASSERT can return, so no
    // later status reaches these captured locals.
    CSplashWindow::WatchStatus([&](const QString& text) {
        steps.emplace_back(text.toStdString(), !studio.app->Session().WaveDirTree().FindWaveFile("kick.wav").empty());
    });
    const bool started = studio.Start();
    CSplashWindow::WatchStatus(nullptr);
    ASSERT_TRUE(started);
    // The tree is still unread when "Reading Wave Tree..." shows and has been read by the next
    // step, which places the read between these two texts.
    const std::vector<std::pair<std::string, bool>> expected = {{"Loading Machines...", false},
                                                                {"Reading Wave Tree...", false},
                                                                {"Initializing...", true},
                                                                {"Initializing MIDI input...", true},
                                                                {"Initializing Oscillators...", true}};
    EXPECT_EQ(steps, expected) << "(step, the wave tree read when it began)";
}

TEST(QuomApp, EndsStartUpWhenTheNamedSongDoesNotLoad)
{
    TestStudio studio;
    // A song path that cannot be opened makes Start return false after telling the user, without a
    // save question, and the exit code is 1.
    EXPECT_FALSE(studio.Start({"quom", "/nonexistent/folder/song.qsx"}));
    EXPECT_FALSE(studio.prompts.messages.empty());
    EXPECT_TRUE(studio.prompts.saveQuestions.empty());
    EXPECT_EQ(studio.app->StartFailureExitCode(), 1);
}

TEST(QuomApp, EndsStartUpWithoutAnyAudioDriver)
{
    QTemporaryDir empty;
    // The program folder has an empty WaveOutput folder and nothing else, so no audio driver is
    // found: the start fails with NoAudioDriversText and no song.
    ASSERT_TRUE(QDir(empty.path()).mkpath("WaveOutput"));
    TestStudio studio({}, empty.path().toStdString());
    EXPECT_FALSE(studio.Start());
    EXPECT_EQ(studio.prompts.messages, std::vector<std::string>{NoAudioDriversText});
    EXPECT_EQ(studio.app->Song(), nullptr);
    // The user has been told: the program ends with status 0.
    EXPECT_EQ(studio.app->StartFailureExitCode(), 0);
}

TEST(QuomApp, FileNewAsksFirstAndKeepsTheSongOnCancel)
{
    TestStudio studio;
    ASSERT_TRUE(studio.Start());
    CSong* song = studio.app->Song();
    // loopEnd marks whether the song was reset: Cancel keeps 99, while No resets it to
    // DefaultLoopEnd in the same CSong object.
    song->loopEnd = 99;
    studio.prompts.saveAnswers = {SaveAnswer::Cancel};
    studio.app->OnFileNew();
    EXPECT_EQ(song->loopEnd.load(), 99);
    studio.prompts.saveAnswers = {SaveAnswer::No};
    studio.app->OnFileNew();
    // File New reuses the song object rather than replacing it.
    EXPECT_EQ(studio.app->Song(), song);
    EXPECT_EQ(song->loopEnd.load(), CSong::DefaultLoopEnd);
    EXPECT_EQ(song->Machines().size(), 1u);
    EXPECT_EQ(studio.prompts.saveQuestions.size(), 2u);

    // Yes saves first; a save that is cancelled keeps the song.
    song->loopEnd = 77;
    studio.prompts.saveAnswers = {SaveAnswer::Yes};
    // An empty saveName makes the save dialog come back with no file.
    studio.prompts.saveName.clear();
    studio.app->OnFileNew();
    EXPECT_EQ(song->loopEnd.load(), 77);
    studio.prompts.saveAnswers = {SaveAnswer::No};
    EXPECT_TRUE(studio.app->MainFrame()->close());
}

TEST(QuomApp, RecentFilesLeaveTheListOnlyWhenTheyFailToLoad)
{
    // Both recent files are missing. Cancel at the save question stops before any load, so the
    // list keeps both; with No the load fails and a.qsx leaves the list.
    TestStudio studio("[Recent File List]\nFile1=/missing/a.qsx\nFile2=/missing/b.qsn\n");
    ASSERT_TRUE(studio.Start());
    CQuomApp& app = *studio.app;
    ASSERT_EQ(app.RecentFiles().Files().size(), 2u);
    studio.prompts.saveAnswers = {SaveAnswer::Cancel};
    app.OnRecentFile("/missing/a.qsx");
    EXPECT_EQ(app.RecentFiles().Files().size(), 2u);
    studio.prompts.saveAnswers = {SaveAnswer::No};
    app.OnRecentFile("/missing/a.qsx");
    EXPECT_EQ(app.RecentFiles().Files(), std::vector<std::string>{"/missing/b.qsn"});
    studio.prompts.saveAnswers = {SaveAnswer::No};
    ASSERT_TRUE(app.MainFrame()->close());
    // ExitInstance writes the list back to the settings: b.qsn moves up to File1 and File2 is
    // empty.
    app.ExitInstance();
    EXPECT_EQ(app.Settings().GetString("Recent File List", "File1"), "/missing/b.qsn");
    EXPECT_EQ(app.Settings().GetString("Recent File List", "File2"), "");
}

TEST(QuomApp, FreesAndTakesBackTheAudioDevice)
{
    TestStudio studio;
    ASSERT_TRUE(studio.Start());
    QAction* f12 = studio.app->MainFrame()->Action(cmd::FreeAudioDevice);
    EXPECT_EQ(f12->shortcut(), QKeySequence(Qt::Key_F12));
    // F12 toggles freeing the audio device; three triggers check freed, taken back and freed
    // again, with the action's checked state following each time.
    const bool expected[] = {true, false, true};
    for (bool freed : expected) {
        f12->trigger();
        EXPECT_EQ(studio.app->DeviceFreed(), freed);
        EXPECT_EQ(f12->isChecked(), freed);
    }
    studio.prompts.saveAnswers = {SaveAnswer::No};
    EXPECT_TRUE(studio.app->MainFrame()->close());
}

TEST(QuomApp, HelpPagesGoToTheBrowserAndAFailureIsTold)
{
    TestStudio studio;
    ASSERT_TRUE(studio.Start());
    // The pages that come with the program, copied into the build's bin/.
    const std::string help = TestProgramDirectory() + "/Help/";
    ASSERT_TRUE(QFile::exists(QString::fromStdString(help + "index.html")));
    // The help directory ends in a slash, so page names are appended to it directly.
    EXPECT_EQ(studio.app->HelpDirectory(), help);
    studio.app->MainFrame()->Action(cmd::HelpContents)->trigger();
    EXPECT_EQ(studio.pagesOpened, std::vector<std::string>{help + "index.html"});
    EXPECT_TRUE(studio.prompts.messages.empty());
    // With browserWorks off the page is still asked for, and the failure message gives its full
    // path on the second line.
    studio.browserWorks = false;
    studio.app->OpenHelpPage("wavetable");
    EXPECT_EQ(studio.pagesOpened.back(), help + "wavetable.html");
    EXPECT_EQ(studio.prompts.messages, std::vector<std::string>{"Can't start web browser\n" + help + "wavetable.html"});
    studio.prompts.saveAnswers = {SaveAnswer::No};
    EXPECT_TRUE(studio.app->MainFrame()->close());
}

TEST(QuomApp, HelpPagesComeFromTheStartFolderWhenTheProgramHasNone)
{
    QTemporaryDir program;
    // The temporary program folder links to the real WaveOutput folder so that the studio starts,
    // but it has no Help folder, so help falls back to the current directory's Help.
    ASSERT_TRUE(QFile::link(QString::fromStdString(TestProgramDirectory() + "/WaveOutput"),
                            program.path() + "/WaveOutput"));
    TestStudio studio({}, program.path().toStdString());
    ASSERT_TRUE(studio.Start());
    EXPECT_EQ(studio.app->HelpDirectory(), QDir::currentPath().toStdString() + "/Help/");
    studio.prompts.saveAnswers = {SaveAnswer::No};
    EXPECT_TRUE(studio.app->MainFrame()->close());
}

TEST(QuomApp, EngineMessagesFromOtherThreadsAreShownOnTheWindowThread)
{
    TestStudio studio;
    ASSERT_TRUE(studio.Start());
    CEditorNotify& notify = studio.app->Session().Notify();
    // Messages posted from another thread are queued rather than shown: right after join none has
    // been shown, and both appear in posting order once the event loop runs.
    std::thread poster([&notify] {
        notify.PostMessage("first", "Quom");
        notify.PostMessage("second", "Quom");
    });
    poster.join();
    EXPECT_TRUE(studio.prompts.messages.empty());
    EXPECT_TRUE(TestStudio::RunUntil([&] { return studio.prompts.messages.size() == 2; }, 2000));
    EXPECT_EQ(studio.prompts.messages, (std::vector<std::string>{"first", "second"}));
    studio.prompts.saveAnswers = {SaveAnswer::No};
    EXPECT_TRUE(studio.app->MainFrame()->close());
}

TEST(QuomApp, SavesAndOpensTheSongThroughTheFileCommands)
{
    QTemporaryDir folder;
    const std::string path = QDir(folder.path()).filePath("tune.qsx").toStdString();
    TestStudio studio;
    ASSERT_TRUE(studio.Start());
    CQuomApp& app = *studio.app;
    CSong* song = app.Song();
    song->infoText = "kept in the file";
    studio.prompts.saveName = path;
    // Save As takes its path from the fake prompts' saveName, titles the window with the file's
    // base name and adds the path to the recent files.
    ASSERT_TRUE(app.OnFileSaveAs());
    EXPECT_EQ(app.MainFrame()->windowTitle(), "tune - Quom");
    EXPECT_EQ(app.RecentFiles().Files(), std::vector<std::string>{path});

    studio.prompts.saveAnswers = {SaveAnswer::No};
    app.OnFileNew();
    // After No, File New has cleared the info text, which shows the song was reset.
    EXPECT_EQ(song->infoText, "");
    EXPECT_EQ(app.MainFrame()->windowTitle(), "Untitled - Quom");

    // File Open with Cancel in the save question loads nothing.
    studio.prompts.openName = path;
    studio.prompts.saveAnswers = {SaveAnswer::Cancel};
    app.OnFileOpen();
    EXPECT_EQ(song->infoText, "");
    studio.prompts.saveAnswers = {SaveAnswer::No};
    // With No the open goes ahead on the same song object and brings back the saved info text.
    app.OnFileOpen();
    EXPECT_EQ(app.Song(), song);
    EXPECT_EQ(song->infoText, "kept in the file");
    EXPECT_EQ(app.MainFrame()->windowTitle(), "tune - Quom");
    EXPECT_EQ(song->Machines().size(), 1u);
    EXPECT_TRUE(studio.prompts.messages.empty());
    studio.prompts.saveAnswers = {SaveAnswer::No};
    EXPECT_TRUE(app.MainFrame()->close());
    app.ExitInstance();

    // Named on the command line, the song is loaded into the first song.
    TestStudio second;
    // A second studio started with the path as argument loads it into its first song without
    // asking a save question.
    ASSERT_TRUE(second.Start({"quom", QString::fromStdString(path)}));
    EXPECT_EQ(second.app->Song()->infoText, "kept in the file");
    EXPECT_TRUE(second.prompts.saveQuestions.empty());
    second.prompts.saveAnswers = {SaveAnswer::No};
    EXPECT_TRUE(second.app->MainFrame()->close());
}

// A song named on the command line may hold plug-in machines: the machine
// libraries are loaded before it is read.
TEST(QuomApp, LoadsThePlugInMachinesOfASongNamedOnTheCommandLine)
{
    QTemporaryDir folder;
    const std::string path = QDir(folder.path()).filePath("tracked.qsx").toStdString();
    {
        TestStudio first;
        ASSERT_TRUE(first.Start());
        // A song with a plug-in machine is saved. The scope ends the first studio before the
        // second one starts.
        ASSERT_NE(first.app->Song()->NewMachine("Vantrel Tracker", "Tracker"), nullptr);
        first.prompts.saveName = path;
        ASSERT_TRUE(first.app->OnFileSaveAs());
        first.prompts.saveAnswers = {SaveAnswer::No};
        EXPECT_TRUE(first.app->MainFrame()->close());
    }
    TestStudio second;
    ASSERT_TRUE(second.Start({"quom", QString::fromStdString(path)}));
    // Two machines means the Master and the saved tracker were both restored.
    ASSERT_EQ(second.app->Song()->Machines().size(), 2u);
    EXPECT_EQ(second.app->Song()->Machines()[1]->GetName(), "Tracker");
    EXPECT_TRUE(second.prompts.messages.empty());
    second.prompts.saveAnswers = {SaveAnswer::No};
    EXPECT_TRUE(second.app->MainFrame()->close());
}

// A damaged file and a song whose machine types are missing are told, and
// the studio goes on with a song it can play and save.
TEST(QuomApp, OpeningADamagedOrUnknownSongTellsAndStaysUsable)
{
    QTemporaryDir folder;
    const QDir here(folder.path());
    const std::string damaged = here.filePath("damaged.qsx").toStdString();
    {
        QFile file(QString::fromStdString(damaged));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Bytes the loader rejects; the file is closed at the end of this scope, before the open.
        file.write("Quom\x05\x00\x00\x00not a song file at all");
    }
    const std::string tracked = here.filePath("tracked.qsx").toStdString();
    {
        TestStudio maker;
        ASSERT_TRUE(maker.Start());
        ASSERT_NE(maker.app->Song()->NewMachine("Vantrel Tracker", "Tracker"), nullptr);
        maker.prompts.saveName = tracked;
        ASSERT_TRUE(maker.app->OnFileSaveAs());
        maker.prompts.saveAnswers = {SaveAnswer::No};
        EXPECT_TRUE(maker.app->MainFrame()->close());
    }

    // A program folder with the drivers but without any machine library.
    ASSERT_TRUE(QFile::link(QString::fromStdString(TestProgramDirectory() + "/WaveOutput"), here.filePath("WaveOutput")));
    // Linking only WaveOutput gives this studio drivers but no machine types, so the machine in
    // the tracked song is unknown.
    TestStudio studio("", folder.path().toStdString());
    ASSERT_TRUE(studio.Start());
    CQuomApp& app = *studio.app;

    studio.prompts.openName = damaged;
    studio.prompts.saveAnswers = {SaveAnswer::No};
    app.OnFileOpen();
    // Which file is invalid is said on the second line.
    EXPECT_EQ(studio.prompts.messages, std::vector<std::string>{"Invalid file\n" + damaged});
    ASSERT_NE(app.Song(), nullptr);
    // After the failed open a song with at least one machine remains.
    EXPECT_GE(app.Song()->Machines().size(), 1u);

    studio.prompts.messages.clear();
    studio.prompts.openName = tracked;
    studio.prompts.saveAnswers = {SaveAnswer::No};
    app.OnFileOpen();
    const std::string missing = "The song you are loading uses a machine called 'Vantrel Tracker' which you don't have.";
    // rfind(missing, 0) == 0 matches the missing-machine text as a prefix of a message.
    EXPECT_TRUE(std::any_of(studio.prompts.messages.begin(), studio.prompts.messages.end(),
                            [&](const std::string& m) { return m.rfind(missing, 0) == 0; }));

    // Still usable: a new song plays and saves.
    studio.prompts.saveAnswers = {SaveAnswer::No};
    app.OnFileNew();
    ASSERT_EQ(app.Song()->Machines().size(), 1u);
    studio.prompts.saveName = here.filePath("after.qsx").toStdString();
    EXPECT_TRUE(app.OnFileSaveAs());
    studio.prompts.saveAnswers = {SaveAnswer::No};
    EXPECT_TRUE(app.MainFrame()->close());
}

// The tracker's "Import Module..." asks for its file through the studio's
// file dialog and fills free waves of the song.
TEST(QuomApp, LendsTheFileDialogToAMachinesImportCommand)
{
    const std::string module = "/usr/share/games/tecnoballz/musics/area1-game.mod";
    // The test is skipped when the module file is not on this system.
    if (!QFile::exists(QString::fromStdString(module)))
        GTEST_SKIP() << "no MOD file to import at " << module;
    TestStudio studio;
    ASSERT_TRUE(studio.Start());
    CSong& song = *studio.app->Song();
    CHostMachine* tracker = song.NewMachine("Vantrel Tracker", "Tracker");
    ASSERT_NE(tracker, nullptr);

    // RunCommand(0) asks through the studio's file dialog. An empty answer imports nothing, so
    // wave 0 stays empty, while the module's path fills it.
    studio.prompts.fileName = "";
    tracker->RunCommand(0);
    EXPECT_EQ(studio.prompts.fileDialogs.size(), 1u);
    EXPECT_EQ(song.GetWaveTable().Wave(0), nullptr);

    studio.prompts.fileName = module;
    tracker->RunCommand(0);
    EXPECT_EQ(studio.prompts.fileDialogs.size(), 2u);
    ASSERT_NE(song.GetWaveTable().Wave(0), nullptr);
    studio.prompts.saveAnswers = {SaveAnswer::No};
    EXPECT_TRUE(studio.app->MainFrame()->close());
}

TEST(QuomApp, TellsInTheWindowWhyTheJackDriverCannotStart)
{
    // A server name of our own that no server answers to.
    const std::string server = "quom-no-server-" + std::to_string(QCoreApplication::applicationPid());
    TestStudio studio("[Settings]\nAudioDriver=JACK\n[JACK]\nServer=" + server + "\n");
    ASSERT_TRUE(studio.Start());
    // The driver's message comes asynchronously, so the test waits for it. Exactly one is
    // expected, and it must begin with the no-server text naming this server.
    ASSERT_TRUE(TestStudio::RunUntil([&] { return !studio.prompts.messages.empty(); }));
    ASSERT_EQ(studio.prompts.messages.size(), 1u) << studio.prompts.messages.back();
    EXPECT_EQ(studio.prompts.messages[0].rfind("JACK: no server answers as " + server, 0), 0u)
        << studio.prompts.messages[0];
    studio.prompts.saveAnswers = {SaveAnswer::No};
    EXPECT_TRUE(studio.app->MainFrame()->close());
}

TEST(QuomApp, GoesOnWithoutMidiInputWhenTheStoredDeviceDoesNotOpen)
{
    // MIDI input device 999 does not open; startup still finishes and the failure is told once.
    TestStudio studio("[Settings]\nMidiInputDevice=999\n");
    ASSERT_TRUE(studio.Start());
    EXPECT_TRUE(studio.app->StartupFinished());
    EXPECT_EQ(studio.prompts.messages,
              std::vector<std::string>{"Midi Input init failed: cannot open MIDI input port 999"});
    studio.prompts.saveAnswers = {SaveAnswer::No};
    EXPECT_TRUE(studio.app->MainFrame()->close());
}

// The tool windows and the windows around start-up, with real widgets
// under Qt's offscreen platform while the Silent driver plays: the hard disk
// recorder, the CPU monitor, the signal analysis, the info text, the
// splash, the tip of the day, the About box and the progress window. Each
// writes a screenshot.
#include "TestApp.h"
#include "app/StudioMachinePrompts.h"
#include "core/RecorderTestSupport.h"

#include "core/analysis/SignalAnalysis.h"
#include "core/edits/InfoTextEdits.h"
#include "core/edits/MachineEdits.h"
#include "core/edits/ParameterEdits.h"
#include "core/recorder/HardDiskRecorder.h"
#include "core/session/SongSession.h"
#include "ui/CommandIds.h"
#include "ui/MainFrame.h"
#include "ui/MasterBar.h"
#include "ui/SongFrame.h"
#include "ui/info/InfoTextView.h"
#include "ui/startup/AboutDlg.h"
#include "ui/startup/OpeningSongDlg.h"
#include "ui/startup/SplashWindow.h"
#include "ui/startup/TipDlg.h"
#include "ui/tools/CpuMonitorDlg.h"
#include "ui/tools/HardDiskRecorderDlg.h"
#include "ui/tools/SignalAnalysisDlg.h"

#include <hostmachine/HostMachine.h>
#include <registry/MachineTypeRegistry.h>
#include <song/Song.h>
#include <songfile/SongFileUi.h>

#include <platform/Settings.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// Joins the system temp directory with "quom-tools-", the process id and the name, so runs in
// parallel do not share files: with pid 1234, "take.wav" becomes
// "<temp>/quom-tools-1234-take.wav". The progress test relies on this prefix when it checks the
// dialog caption.
std::string TempPath(const std::string& name)
{
    return (std::filesystem::temp_directory_path() / ("quom-tools-" + std::to_string(getpid()) + "-" + name)).string();
}

// No event loop runs between steps, so objects given to deleteLater would stay alive; delivering
// the pending DeferredDelete events here lets the tests check at once that a closed window is
// gone.
void DeleteLaterNow() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Each test starts a full studio with a real main window, and TearDown closes it again, so no
// state crosses from one test to the next.
class ToolWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(studio.Start());
        frame = studio.app->MainFrame();
        // One timer tick brings what the main window refreshes on its timer up to date before a
        // test looks at it.
        frame->OnTimer();
    }
    void TearDown() override
    {
        // Tests change the song, so closing asks whether to save; answering No up front keeps
        // close() from stopping on that prompt.
        studio.prompts.saveAnswers = {SaveAnswer::No};
        // A test that already closed the main window sets frame to null so it is not closed twice.
        if (frame) {
            EXPECT_TRUE(frame->close());
        }
        // TearDown runs even after a failed ASSERT, so files listed here are removed on every
        // outcome.
        for (const std::string& path : removeAfter)
            std::remove(path.c_str());
    }
    CSongSession& Session() { return studio.app->Session(); }
    // Returns nullptr when the type is unknown to the session's registry; a machine that was added
    // is connected to the song's first machine, which the CPU monitor test shows as "Master".
    CHostMachine* AddConnected(const std::string& type, const std::string& name)
    {
        const CMachineType* machineType = Session().MachineTypes().FindMachineType(type);
        if (!machineType)
            return nullptr;
        CHostMachine* machine = Session().Machines().AddMachine(*machineType, name, 0.0f, 0.0f);
        if (machine)
            Session().Machines().Connect(machine, Session().Song().Machines().front(), 16384);
        return machine;
    }
    // Runs the main window's timer as the event loop would.
    bool PumpUntil(const std::function<bool()>& done, int milliseconds = 20000)
    {
        // The timer is driven by hand because no event loop runs; each round ticks once and then
        // asks done(), until it holds or the time (20 s by default) runs out, and the result is
        // what the callers' ASSERTs check.
        return TestStudio::RunUntil(
            [&] {
                frame->OnTimer();
                return done();
            },
            milliseconds);
    }

    // Built before SetUp runs; Start() in SetUp is what brings it up.
    TestStudio studio{{}, EDITOR_TEST_PROGRAM};
    CMainFrame* frame = nullptr;
    // Paths of temporary files the test makes; TearDown deletes each one.
    std::vector<std::string> removeAfter;
};

TEST_F(ToolWindowsTest, TheRecorderWindowRecordsWhatPlaysIntoAWaveFileThatSoxReads)
{
    // A noise machine feeds the master so there is sound to record.
    ASSERT_NE(AddConnected("Test Noise", "Noise"), nullptr);
    const std::string path = TempPath("take.wav");
    removeAfter.push_back(path);
    frame->OnCommand(cmd::ViewRecorder);
    CHardDiskRecorderDlg* window = frame->RecorderWindow();
    ASSERT_NE(window, nullptr);
    frame->UpdateCommandStates();
    EXPECT_TRUE(frame->Action(cmd::ViewRecorder)->isChecked());
    // Before any output file is chosen, the button offers "Save As..." and recording cannot start.
    EXPECT_EQ(window->OutputButton()->text(), "Save As...");
    EXPECT_FALSE(window->RecButton()->isEnabled());

    // The scripted prompt answers the save dialog that the click opens with this path.
    studio.prompts.saveFileName = path;
    QTest::mouseClick(window->OutputButton(), Qt::LeftButton);
    EXPECT_EQ(studio.prompts.saveFilters.back(), "Microsoft PCM waves (*.wav)");
    EXPECT_EQ(window->OutputButton()->text().toStdString(), path);
    ASSERT_TRUE(window->RecButton()->isEnabled());
    QTest::mouseClick(window->RecButton(), Qt::LeftButton);
    CHardDiskRecorder& recorder = Session().Recorder();
    ASSERT_TRUE(recorder.Recording());
    // 22050 frames is half a second at 44100 Hz; the Silent driver only moves on while the timer
    // is pumped.
    ASSERT_TRUE(PumpUntil([&] { return recorder.FramesWritten() >= 22050; }));
    QTest::mouseClick(window->StopButton(), Qt::LeftButton);
    EXPECT_FALSE(recorder.Recording());
    const uint32_t frames = recorder.FramesWritten();
    // The time and size labels are refreshed on the timer, so one tick after Stop makes them show
    // the final frame count.
    frame->OnTimer();
    EXPECT_EQ(window->TimeText()->text().toStdString(), RecordedTimeText(frames, 44100));
    EXPECT_EQ(window->SizeText()->text().toStdString(), RecordedSizeText(frames));
    window->grab().save(ScreenshotPath("recorder-window.png"));

    using recordertest::Soxi;
    // soxi reads back the header: 44100 Hz, 2 channels, 16 bits, and a sample count equal to the
    // frames the recorder counted.
    EXPECT_EQ(Soxi("-r", path), "44100");
    EXPECT_EQ(Soxi("-c", path), "2");
    EXPECT_EQ(Soxi("-b", path), "16");
    EXPECT_EQ(Soxi("-s", path), std::to_string(frames));

    // Closing the window keeps the file, the time and the size for the next.
    QTest::keyClick(window, Qt::Key_Escape);
    // Escape closes the window, and after the deferred delete the frame no longer holds it.
    DeleteLaterNow();
    EXPECT_EQ(frame->RecorderWindow(), nullptr);
    // The same command opens the window when it is closed and closes it when it is open, as the
    // second call below shows.
    frame->OnCommand(cmd::ViewRecorder);
    window = frame->RecorderWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->OutputButton()->text().toStdString(), path);
    EXPECT_EQ(window->TimeText()->text().toStdString(), RecordedTimeText(frames, 44100));
    frame->OnCommand(cmd::ViewRecorder);
    EXPECT_EQ(frame->RecorderWindow(), nullptr);
    EXPECT_TRUE(studio.prompts.messages.empty());
}

TEST_F(ToolWindowsTest, PlayAndPauseRecordOnceWithTheAutomaticOption)
{
    const std::string path = TempPath("auto.wav");
    removeAfter.push_back(path);
    Session().Recorder().SetOutputFile(path);
    frame->OnCommand(cmd::ViewRecorder);
    CHardDiskRecorderDlg* window = frame->RecorderWindow();
    ASSERT_NE(window, nullptr);
    // The click lands at x = 6, on the check indicator, so it toggles the box rather than falling
    // on the label.
    QTest::mouseClick(window->AutoBox(), Qt::LeftButton, {}, QPoint(6, window->AutoBox()->height() / 2));
    ASSERT_TRUE(Session().Recorder().Automatic());
    frame->OnPlay();
    EXPECT_TRUE(Session().Recorder().Recording());
    EXPECT_TRUE(Session().Song().IsPlaying());
    // Pause ends the recording that Play started and clears the automatic option, so it records
    // once only.
    frame->OnPause();
    EXPECT_FALSE(Session().Recorder().Recording());
    EXPECT_FALSE(Session().Recorder().Automatic());
    // The checkbox follows the recorder's option on the next timer tick.
    frame->OnTimer();
    EXPECT_FALSE(window->AutoBox()->isChecked());
    // With the option now off, a second Play records nothing.
    frame->OnPlay();
    EXPECT_FALSE(Session().Recorder().Recording());
    frame->OnPause();

    // A file that cannot be made is told; the window stays ready.
    Session().Recorder().SetOutputFile("/dev/full");
    QTest::mouseClick(window->RecButton(), Qt::LeftButton);
    EXPECT_FALSE(Session().Recorder().Recording());
    ASSERT_TRUE(PumpUntil([&] { return !studio.prompts.messages.empty(); }));
    EXPECT_EQ(studio.prompts.messages,
              std::vector<std::string>{"WaveCreateFile() failed\n/dev/full\nNo space left on device"});

    // Closing the main window closes a running recording first.
    Session().Recorder().SetOutputFile(path);
    // Starts at 44100 Hz without the window, so the close below meets a recording that is running.
    ASSERT_TRUE(Session().Recorder().StartIfReady(44100));
    studio.prompts.saveAnswers = {SaveAnswer::No};
    EXPECT_TRUE(frame->close());
    EXPECT_FALSE(Session().Recorder().Recording());
    // The window is closed already; null tells TearDown to skip its close.
    frame = nullptr;
}

TEST_F(ToolWindowsTest, TheCpuMonitorListsTheMachinesAndTheirShares)
{
    CHostMachine* heavy = AddConnected("Test Heavy", "Heavy");
    ASSERT_NE(heavy, nullptr);
    frame->OnCommand(cmd::ViewCpuMonitor);
    CCpuMonitorDlg* monitor = frame->CpuMonitor();
    ASSERT_NE(monitor, nullptr);
    EXPECT_TRUE(Session().Song().cpuMonitorOpen.load());
    QTreeWidget* list = monitor->List();
    // One row per machine, the new one above Master; the total reads "Total: 0%" before any
    // measurement.
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "Heavy");
    EXPECT_EQ(list->topLevelItem(1)->text(0), "Master");
    EXPECT_EQ(monitor->TotalText()->text(), "Total: 0%");

    // Rows follow the machines.
    CHostMachine* light = AddConnected("Test Probe", "light");
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(1)->text(0), "light");

    // Ten ticks make an update while the Silent driver plays.
    ASSERT_TRUE(PumpUntil([&] { return monitor->Usage().Share(0) > 0.0; }));
    EXPECT_TRUE(list->topLevelItem(0)->text(1).endsWith("%"));
    EXPECT_TRUE(monitor->TotalText()->text().startsWith("Total: "));
    monitor->resize(300, 200);
    // After resizing to 300 x 200 the list takes the full width and 180 of the 200 pixels; the
    // Reset button sits at x 252, y 183 below it.
    EXPECT_EQ(list->geometry(), QRect(0, 0, 300, 180));
    EXPECT_EQ(monitor->ResetButton()->pos(), QPoint(252, 183));
    monitor->grab().save(ScreenshotPath("cpu-monitor.png"));

    // Removing a machine removes its row too.
    ASSERT_TRUE(Session().Machines().RemoveMachine(light));
    EXPECT_EQ(list->topLevelItemCount(), 2);
    QTest::mouseClick(monitor->ResetButton(), Qt::LeftButton);
    // After Reset the total is written with one decimal, unlike the "0%" shown before the first
    // update.
    EXPECT_EQ(monitor->TotalText()->text(), "Total: 0.0%");
    // The command toggles the monitor; closing clears the song's cpuMonitorOpen flag.
    frame->OnCommand(cmd::ViewCpuMonitor);
    EXPECT_EQ(frame->CpuMonitor(), nullptr);
    EXPECT_FALSE(Session().Song().cpuMonitorOpen.load());
}

TEST_F(ToolWindowsTest, TheSignalAnalysisFollowsTheMachinesOutput)
{
    CHostMachine* probe = AddConnected("Test Probe", "Probe");
    ASSERT_NE(probe, nullptr);
    CSignalAnalysisDlg* window = OpenSignalAnalysis(Session(), probe, "Signal Analysis (Probe -> Master)", frame);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Signal Analysis (Probe -> Master)");
    EXPECT_EQ(Session().Song().GetAnalysedMachine(), probe);
    // Level 0x40 plays 6400: a flat line 12 pixels below the middle.
    auto flatAt = [&](int y) {
        const QVector<QPoint>& line = window->Scope()->Line();
        return line.size() == 512 && line.front().y() == y && line.back().y() == y;
    };
    // 65 is the middle of the scope; the line must span 512 points at one height across two
    // pictures or more.
    ASSERT_TRUE(PumpUntil([&] { return window->Pictures() >= 2 && flatAt(65 + 12); }));
    QImage picture = window->Scope()->grab().toImage();
    // The flat line at y = 77 is drawn green; a point far above it, at y = 20, is background
    // black.
    EXPECT_EQ(picture.pixelColor(100, 77), QColor(0, 200, 0));
    EXPECT_EQ(picture.pixelColor(100, 20), QColor(0, 0, 0));
    window->grab().save(ScreenshotPath("signal-analysis.png"));

    // 0x20 is half of 0x40, so the line drops half as far: 6 pixels, y = 65 + 6.
    Session().Parameters().SetValue(probe, ParameterGroupGlobal, 0, 1, 0x20);
    ASSERT_TRUE(PumpUntil([&] { return flatAt(65 + 6); }));
    // Rejecting the window and running the deferred delete leaves the song with no analysed
    // machine.
    window->reject();
    DeleteLaterNow();
    EXPECT_EQ(Session().Song().GetAnalysedMachine(), nullptr);
}

// The machine graph window's Signal Analysis command opens the window on the
// machine it names; a machine removed while it is analysed leaves the window
// open and is tapped no more.
TEST_F(ToolWindowsTest, TheMachineWindowsCommandOpensTheAnalysisUntilItsMachineGoes)
{
    CHostMachine* probe = AddConnected("Test Probe", "Probe");
    ASSERT_NE(probe, nullptr);
    // The prompts are given the main window as owner, so the window they open is its child and
    // findChildren finds it.
    CStudioMachinePrompts prompts(Session(), {});
    prompts.SetOwner(frame);
    prompts.OpenSignalAnalysis("Signal Analysis (Probe -> Master)", *probe);
    const QList<CSignalAnalysisDlg*> windows = frame->findChildren<CSignalAnalysisDlg*>();
    ASSERT_EQ(windows.size(), 1);
    // A QPointer becomes null when the window is deleted, which the last check uses.
    QPointer<CSignalAnalysisDlg> window = windows.front();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Signal Analysis (Probe -> Master)");
    EXPECT_EQ(Session().Song().GetAnalysedMachine(), probe);
    ASSERT_TRUE(PumpUntil([&] { return window->Pictures() >= 1; }));

    ASSERT_TRUE(Session().Machines().RemoveMachine(probe));
    EXPECT_EQ(Session().Song().GetAnalysedMachine(), nullptr);
    // After the machine goes, a timer tick does not close the window.
    frame->OnTimer();
    EXPECT_TRUE(window->isVisible());
    window->reject();
    DeleteLaterNow();
    EXPECT_TRUE(window.isNull());
}

TEST_F(ToolWindowsTest, TheSpectrumOfASinePeaksInItsBand)
{
    CHostMachine* sine = AddConnected("Test Sine", "Sine");
    ASSERT_NE(sine, nullptr);
    CSignalAnalysisDlg* window = OpenSignalAnalysis(Session(), sine, "Signal Analysis (Sine -> Master)", frame);
    auto peakAtBand5 = [&] {
        const QVector<QPoint>& line = window->Spectrum()->Line();
        // The spectrum line has 256 points; any other count means no picture yet.
        if (line.size() != 256)
            return false;
        // The highest point (smallest y) is at x = 10, band 5.
        auto top = std::min_element(line.begin(), line.end(), [](QPoint a, QPoint b) { return a.y() < b.y(); });
        // The band is the point's x divided by two: x = 10 is band 5.
        return top->x() == 10;
    };
    ASSERT_TRUE(PumpUntil([&] { return window->Pictures() >= 3 && peakAtBand5(); }));
    window->grab().save(ScreenshotPath("signal-analysis-sine.png"));
    // A second window replaces the first.
    QPointer<CSignalAnalysisDlg> first = window;
    // Opening on Master replaces the sine window; the new window is rejected at once so no window
    // is left.
    OpenSignalAnalysis(Session(), Session().Song().Machines().front(), "Signal Analysis (Master)", frame)->reject();
    DeleteLaterNow();
    EXPECT_TRUE(first.isNull());
}

TEST_F(ToolWindowsTest, TheInfoWindowEditsTheSongsText)
{
    CSongFrame* info = frame->Window(SongWindow::Info);
    ASSERT_NE(info, nullptr);
    auto* view = dynamic_cast<CInfoTextView*>(info->widget());
    ASSERT_NE(view, nullptr);
    frame->OnCommand(cmd::ViewInfo);
    // The Info command makes the view the target that edit commands such as Undo go to.
    EXPECT_EQ(studio.app->Commands().ActiveView(), static_cast<ICommandTarget*>(view));
    view->setFocus();
    QTest::keyClicks(view, "Title");
    QTest::keyClick(view, Qt::Key_Return);
    QTest::keyClicks(view, "caf");
    // A key whose text is beyond ASCII.
    QTest::sendKeyEvent(QTest::Click, view, Qt::Key_unknown, QString::fromUtf8("\xC3\xA9"), Qt::NoModifier);
    // In the song the line break is stored as "\r\n" and é as the single byte 0xE9, while the view
    // holds Unicode text.
    EXPECT_EQ(Session().InfoText().Text(), "Title\r\ncaf\xE9");
    // A character the song file cannot hold is shown as it is saved.
    view->insertPlainText(QString::fromUtf8(" \xE2\x82\xAC"));
    EXPECT_EQ(Session().InfoText().Text(), "Title\r\ncaf\xE9 ?");
    EXPECT_EQ(view->toPlainText(), QString::fromUtf8("Title\ncaf\xC3\xA9 ?"));

    // Deleted, then back with Alt+Backspace and through the Undo command.
    view->selectAll();
    QTest::keyClick(view, Qt::Key_Delete);
    EXPECT_EQ(Session().InfoText().Text(), "");
    // Alt+Backspace undoes the delete and brings back the whole text.
    QTest::keyClick(view, Qt::Key_Backspace, Qt::AltModifier);
    EXPECT_EQ(Session().InfoText().Text(), "Title\r\ncaf\xE9 ?");
    view->selectAll();
    QTest::keyClick(view, Qt::Key_Delete);
    // Command states update only on request, so they are refreshed before Undo is checked.
    frame->UpdateCommandStates();
    EXPECT_TRUE(frame->Action(cmd::EditUndo)->isEnabled());
    studio.app->Commands().Execute(cmd::EditUndo);
    EXPECT_EQ(Session().InfoText().Text(), "Title\r\ncaf\xE9 ?");
    frame->grab().save(ScreenshotPath("info-window.png"));

    // Another road to the text shows in the view; File New empties it.
    Session().InfoText().SetText("From\r\nthe song");
    EXPECT_EQ(view->toPlainText(), "From\nthe song");
    studio.prompts.saveAnswers = {SaveAnswer::No};
    // File New, with the save prompt answered No, empties the text and the view.
    studio.app->OnFileNew();
    EXPECT_EQ(view->toPlainText(), "");
    // Undo works in the info window only.
    frame->OnCommand(cmd::ViewMachines);
    frame->UpdateCommandStates();
    EXPECT_FALSE(frame->Action(cmd::EditUndo)->isEnabled());
}

// A paste too long for the song is taken back whole, also when some of its
// characters had to become '?': the view keeps showing what the song holds.
TEST_F(ToolWindowsTest, TheInfoWindowTakesBackAPasteTooLongForTheSong)
{
    auto* view = dynamic_cast<CInfoTextView*>(frame->Window(SongWindow::Info)->widget());
    ASSERT_NE(view, nullptr);
    view->setFocus();
    QTest::keyClicks(view, "Notes");
    ASSERT_EQ(Session().InfoText().Text(), "Notes");
    // MaxBytes 'x' characters plus two euro signs are over the limit even after each euro becomes
    // a one-byte '?', so the edit is refused.
    const QString tooLong = QString(static_cast<qsizetype>(CInfoTextEdits::MaxBytes), QChar('x')) +
                            QString::fromUtf8("\xE2\x82\xAC\xE2\x82\xAC");
    view->insertPlainText(tooLong);
    // The whole paste is taken back, not cut to fit, and the view still shows "Notes".
    EXPECT_EQ(Session().InfoText().Text(), "Notes");
    EXPECT_TRUE(view->toPlainText() == "Notes");
}

// While the splash shows, the first key or mouse press anywhere only takes
// it away; without a splash, a status is not kept.
TEST_F(ToolWindowsTest, TheSplashShowsTheStepAndGoesAtTheFirstPress)
{
    EXPECT_EQ(CSplashWindow::Current(), nullptr);  // gone at the end of start-up
    // The splash is shown again by hand, since start-up already hid it.
    CSplashWindow::ShowSplash(frame);
    CSplashWindow* splash = CSplashWindow::Current();
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->Status(), "Initializing...");
    CSplashWindow::SetStatus("Loading Machines...");
    EXPECT_EQ(splash->Status(), "Loading Machines...");
    const QImage picture = splash->grab().toImage();
    picture.save(ScreenshotPath("splash.png"));
    // The screenshot must be 515 by 158 pixels.
    EXPECT_EQ(picture.size(), QSize(515, 158));

    QLineEdit* bpm = frame->MasterBar()->BpmEdit();
    const QString before = bpm->text();
    // With the splash up, the key press only hides the splash; the BPM field does not change.
    QTest::keyClick(bpm, Qt::Key_7);
    EXPECT_EQ(CSplashWindow::Current(), nullptr);
    EXPECT_EQ(bpm->text(), before);
    // With the splash gone, keys reach the field again: End, then 7 appends "7".
    QTest::keyClick(bpm, Qt::Key_End);
    QTest::keyClick(bpm, Qt::Key_7);
    EXPECT_EQ(bpm->text(), before + "7");
    // SetStatus and HideSplash with no splash shown must do nothing harmful.
    CSplashWindow::SetStatus("Late");
    CSplashWindow::HideSplash();
    DeleteLaterNow();
}

TEST_F(ToolWindowsTest, TheTipOfTheDayAtStartUpAndFromTheHelpMenu)
{
    // Shown at start-up (the option is on by default) from the installed file.
    EXPECT_EQ(studio.prompts.modalDialogs, std::vector<std::string>{"Tip of the Day"});
    // Showing a tip from the installed file stores a read position greater than zero.
    EXPECT_GT(studio.app->Settings().GetInt("Tip", "FilePos", 0), 0);
    // The prompts record each modal dialog by title; both commands add one entry.
    studio.app->Commands().Execute(cmd::TipOfTheDay);
    studio.app->Commands().Execute(cmd::AppAbout);
    EXPECT_EQ(studio.prompts.modalDialogs,
              (std::vector<std::string>{"Tip of the Day", "Tip of the Day", "About Quom"}));

    const std::string path = TempPath("tips.txt");
    removeAfter.push_back(path);
    // The line starting with ';' and the empty line are skipped, so the first tip shown is "First
    // tip".
    std::ofstream(path, std::ios::binary) << "; ours\r\n\r\nFirst tip\r\nSecond tip\r\n";
    {
        CTipDlg tips(studio.app->Settings(), path, frame);
        tips.show();
        EXPECT_EQ(tips.TipText()->text(), "First tip");
        QTest::mouseClick(tips.NextButton(), Qt::LeftButton);
        EXPECT_EQ(tips.TipText()->text(), "Second tip");
        tips.grab().save(ScreenshotPath("tip-of-the-day.png"));
        // The click lands on the indicator at x = 6 and toggles the start-up box; Close then
        // stores it, after which StartUp reads 1.
        QTest::mouseClick(tips.StartupBox(), Qt::LeftButton, {}, QPoint(6, tips.StartupBox()->height() / 2));
        QTest::mouseClick(tips.CloseButton(), Qt::LeftButton);
    }
    EXPECT_EQ(studio.app->Settings().GetInt("Tip", "StartUp", 0), 1);
    {
        // Escape keeps the stored option, whatever the box shows.
        CTipDlg tips(studio.app->Settings(), path, frame);
        tips.show();
        // A dialog opened with StartUp at 1 shows the box unchecked.
        EXPECT_FALSE(tips.StartupBox()->isChecked());
        QTest::mouseClick(tips.StartupBox(), Qt::LeftButton, {}, QPoint(6, tips.StartupBox()->height() / 2));
        EXPECT_TRUE(tips.StartupBox()->isChecked());
        QTest::keyClick(&tips, Qt::Key_Escape);
        EXPECT_FALSE(tips.isVisible());
    }
    EXPECT_EQ(studio.app->Settings().GetInt("Tip", "StartUp", 0), 1);
    // A missing file shows tipmsg::NoFile and disables Next.
    CTipDlg missing(studio.app->Settings(), path + ".none", frame);
    EXPECT_EQ(missing.TipText()->text(), tipmsg::NoFile);
    EXPECT_FALSE(missing.NextButton()->isEnabled());

    CAboutDlg about(frame);
    about.show();
    QStringList lines;
    // The About text is gathered from each of its labels.
    for (QLabel* label : about.findChildren<QLabel*>())
        lines << label->text();
    EXPECT_TRUE(lines.contains("quom - version1.0 "));
    EXPECT_TRUE(lines.contains("Many thanks to people who have helped."));
    about.grab().save(ScreenshotPath("about.png"));
}

// The progress window while a song opens: its caption and each step, each
// painted at once; gone when the load is over.
TEST_F(ToolWindowsTest, OpeningASongShowsItsProgress)
{
    const std::string path = TempPath("progress.song.qsx");
    removeAfter.push_back(path);
    CSongFileUi quiet;
    // The song is saved first so there is a file to open.
    ASSERT_TRUE(Session().SaveSong(path, quiet));
    // Watches every paint of the label named "OpeningSongText"; a text is kept only when it
    // differs from the one before, and each paint also records the title of the label's window;
    // returning false lets the paint go on.
    struct Watch : QObject {
        QStringList captions;
        QStringList texts;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && watched->objectName() == "OpeningSongText") {
                const QString text = static_cast<QLabel*>(watched)->text();
                if (texts.isEmpty() || texts.back() != text)
                    texts << text;
                captions << static_cast<QWidget*>(watched)->window()->windowTitle();
            }
            return false;
        }
    } watch;
    // Installed on the application, the filter sees events for every object, including the dialog
    // made during the load.
    qApp->installEventFilter(&watch);
    studio.prompts.saveAnswers = {SaveAnswer::No};
    ASSERT_NE(studio.app->OpenDocumentFile(path), nullptr);
    qApp->removeEventFilter(&watch);
    // Paints with an empty label are dropped, leaving only the step texts.
    watch.texts.removeAll("");
    EXPECT_EQ(watch.texts, (QStringList{"Loading Machines...", "Loading Waves...", "Loading Patterns...",
                                        "Loading Sequence..."}));
    ASSERT_FALSE(watch.captions.isEmpty());
    // The caption gives the file name without its last extension: "progress.song.qsx" is shown as
    // "progress.song".
    EXPECT_EQ(watch.captions.front(), QString("Opening quom-tools-%1-progress.song").arg(getpid()));
    // After the load the progress dialog has been deleted.
    EXPECT_TRUE(frame->findChildren<COpeningSongDlg*>().isEmpty());

    // A dialog made by hand gives a screenshot with a step text shown.
    COpeningSongDlg shown("Opening demo", frame);
    shown.SetText("Loading Patterns...");
    shown.grab().save(ScreenshotPath("opening-song.png"));
}

}  // namespace

/*
 * Drives the main frame of a started test studio through its master bar, level meters, time bar,
 * song windows, commands, status bar and dock layout, and checks what each shows or changes. Each
 * test gets a fresh studio from the fixture, whose SetUp takes the frame and the song's first
 * machine as the master and runs one timer pass. Much of the frame's state comes from values the
 * player posts into the session's playback, and the frame reads them in OnTimer, so the tests
 * store a post and call OnTimer before they look. Tests that move the pointer or press keys first
 * size and activate the window and wait until it is active.
 */
#include "TestApp.h"

#include "core/edits/ParameterEdits.h"
#include "core/prefs/SilentDriverNotice.h"
#include "core/session/SongSession.h"
#include "ui/CommandIds.h"
#include "ui/LevelMeter.h"
#include "ui/MainFrame.h"
#include "ui/MasterBar.h"
#include "ui/SongFrame.h"
#include "ui/TimeBar.h"
#include "ui/sequence/SeqEditorView.h"
#include "ui/sequence/SeqFrame.h"
#include "ui/wavetable/WaveTableView.h"

#include <hostmachine/HostMachine.h>
#include <player/Playback.h>
#include <song/Song.h>

#include <QAction>
#include <QFocusEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QSlider>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace {

class MainFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // On failure the ASSERT returns from SetUp before frame is set, which is why TearDown
        // checks frame before closing it.
        ASSERT_TRUE(studio.Start());
        frame = studio.app->MainFrame();
        // The first machine of the new song is taken as the master whose global parameters the
        // tests read.
        master = studio.app->Song()->Machines().front();
        // What the new song's master posted is taken first.
        frame->OnTimer();
    }
    void TearDown() override
    {
        // A No answer is queued so a save question raised while closing does not stop close() from
        // returning true.
        studio.prompts.saveAnswers = {SaveAnswer::No};
        if (frame) {
            EXPECT_TRUE(frame->close());
        }
    }

    // Sends a focus-out event straight to the field instead of moving real focus; the tempo tests
    // rely on it to make the bar take the typed text.
    static void LeaveField(QLineEdit* edit)
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &out);
    }

    TestStudio studio;
    CMainFrame* frame = nullptr;
    CHostMachine* master = nullptr;
};

}  // namespace

TEST_F(MainFrameTest, TempoEditsAreClampedAndReachTheMasterButKeepTheirText)
{
    QLineEdit* bpm = frame->MasterBar()->BpmEdit();
    QLineEdit* tpb = frame->MasterBar()->TpbEdit();
    EXPECT_EQ(bpm->text(), "125");
    EXPECT_EQ(tpb->text(), "4");
    // Each case types text into one field, leaves it, and expects the field to keep the text as
    // typed while the session and master global parameter 1 (BPM) or 2 (TPB) get the bounded
    // value: 1000 BPM becomes 500, "12x" becomes 16, "abc" TPB becomes 1 and 64 becomes 32.
    struct Case {
        QLineEdit* edit;
        const char* text;
        int parameter;
        int value;
    } cases[] = {
        {bpm, "1000", 1, 500}, {bpm, "12x", 1, 16}, {bpm, "140", 1, 140},
        {tpb, "abc", 2, 1},    {tpb, "64", 2, 32},  {tpb, "6", 2, 6},
    };
    for (const Case& c : cases) {
        c.edit->setText(c.text);
        LeaveField(c.edit);
        EXPECT_EQ(c.edit->text(), c.text);
        CSongSession& session = studio.app->Session();
        EXPECT_EQ(c.parameter == 1 ? session.KnownBpm() : session.KnownTpb(), c.value) << c.text;
        EXPECT_EQ(master->GetParameterValue(ParameterGroupGlobal, 0, c.parameter), c.value) << c.text;
    }
    // A tempo the player posts rewrites the field.
    studio.app->Session().Playback().posts.bpm.store(130);
    // OnTimer reads the posted tempo, so the field and the session's known BPM follow it without
    // the user touching the field.
    frame->OnTimer();
    EXPECT_EQ(bpm->text(), "130");
    EXPECT_EQ(studio.app->Session().KnownBpm(), 130);
}

TEST_F(MainFrameTest, SliderAndPostedVolumeSetTheMasterGainAndVolume)
{
    QSlider* slider = frame->MasterBar()->Slider();
    // The cases fit volume = (1024 − position) × 16 and gain = 10^(−volume / 4096): position 1023
    // gives volume 16 and gain 10^(−0.00390625), and position 0 gives the top volume 16384 with a
    // gain of exactly 0.
    struct Case {
        int position;
        double amp;
        int volume;
    } cases[] = {{1024, 1.0, 0}, {1023, std::pow(10.0, -0.00390625), 16}, {0, 0.0, 16384}};
    // The slider sets the master's Volume; the player applies the gain at
    // its next tick (the Silent driver plays).
    for (const Case& c : cases) {
        slider->setValue(c.position);
        EXPECT_EQ(master->GetParameterValue(ParameterGroupGlobal, 0, 0), c.volume) << c.position;
        // The gain is applied on the player's tick, so the check polls for up to 5000 ms instead
        // of reading it once.
        EXPECT_TRUE(TestStudio::RunUntil([&] { return std::fabs(studio.app->Session().Playback().masterAmp.load() - c.amp) < 1e-6; }, 5000))
            << c.position;
    }
    // A volume set elsewhere (the master's Parameters dialog) moves the
    // slider once the player applied it, and nothing is written back.
    int moved = 0;
    // Counts slider moves so the test can tell whether the outside change made the slider emit
    // valueChanged.
    QObject::connect(slider, &QSlider::valueChanged, [&] { ++moved; });
    // By the same formula, volume 8192 is slider position 512 and gain 10^−2 = 0.01.
    studio.app->Session().Parameters().SetValue(master, ParameterGroupGlobal, 0, 0, 8192);
    EXPECT_TRUE(TestStudio::RunUntil(
        [&] {
            // OnTimer runs inside the poll because the slider only follows the volume after the
            // player has applied it.
            frame->OnTimer();
            return slider->value() == 512;
        },
        5000));
    EXPECT_NEAR(studio.app->Session().Playback().masterAmp.load(), 0.01, 1e-7);
    EXPECT_EQ(master->GetParameterValue(ParameterGroupGlobal, 0, 0), 8192);
    // A zero count means the slider reached 512 without emitting valueChanged, and the master
    // still holds exactly the 8192 that was set.
    EXPECT_EQ(moved, 0);
}

TEST_F(MainFrameTest, MetersShowGreenYellowAndRedPartsOfThePeak)
{
    CLevelMeter* meter = frame->MasterBar()->LeftMeter();
    // At width 135 a full-scale peak of 32768 lights pixels 0 to 90 green, 91 to 98 yellow and 99
    // to 134 red; the cases probe both sides of each boundary on row 2, and a peak of 328 lights
    // only 0 to 66.
    ASSERT_EQ(meter->width(), 135);  // green to 91, yellow to 99
    struct Case {
        int peak;
        int x;
        QColor colour;
    } cases[] = {
        {32768, 0, Qt::green},   {32768, 90, Qt::green}, {32768, 91, Qt::yellow}, {32768, 98, Qt::yellow},
        {32768, 99, Qt::red},    {32768, 134, Qt::red},  {0, 0, Qt::black},       {3, 0, Qt::black},
        {328, 66, Qt::green},    {328, 67, Qt::black},
    };
    for (const Case& c : cases) {
        // Each case posts a fresh left peak and runs OnTimer so the meter is repainted before it
        // is grabbed.
        studio.app->Session().Playback().posts.peakLeft.store(c.peak);
        frame->OnTimer();
        QImage image = meter->grab().toImage();
        EXPECT_EQ(image.pixelColor(c.x, 2), c.colour) << c.peak << " at " << c.x;
    }
    // After the timer pass the posted peak reads 0 again, so OnTimer clears it once read.
    EXPECT_EQ(studio.app->Session().Playback().posts.peakLeft.load(), 0);
}

TEST_F(MainFrameTest, TimeBarShowsTheSongPositionAndLoopAtTheKnownTempo)
{
    CSong& song = *studio.app->Song();
    song.position = 3690;  // at 125 BPM and 4 TPB: 7.38 minutes
    song.loopEnd = 500 * 2;
    frame->OnTimer();
    // At 125 BPM and 4 TPB the song moves 500 ticks a minute, so position 3690 is 7.38 minutes,
    // shown as 0:07:22:8, and loop end 1000 is 2 minutes; elapsed is zero as the song was never
    // started.
    EXPECT_EQ(frame->TimeBar()->Text(0), "Elapsed 0:00:00:0 ");
    EXPECT_EQ(frame->TimeBar()->Text(1), "Current 0:07:22:8 ");
    EXPECT_EQ(frame->TimeBar()->Text(2), "Loop 0:02:00:0 ");
}

TEST_F(MainFrameTest, SongWindowsMinimiseOnCloseAndViewCommandsActivateThem)
{
    CSongFrame* machines = frame->Window(SongWindow::Machines);
    // Closing a song window is refused and the window is minimised instead; the minimise lands
    // later, hence the poll.
    EXPECT_FALSE(machines->close());
    EXPECT_TRUE(TestStudio::RunUntil([&] { return machines->isMinimized(); }, 2000))
        << machines->windowState().toInt();
    const std::pair<int, SongWindow> views[] = {{cmd::ViewMachines, SongWindow::Machines},
                                                {cmd::ViewPatterns, SongWindow::Patterns},
                                                {cmd::ViewSequence, SongWindow::Sequence},
                                                {cmd::ViewWaveTable, SongWindow::WaveTable},
                                                {cmd::ViewInfo, SongWindow::Info}};
    // Each view command maximises its own window and leaves only its own action checked, like an
    // exclusive group.
    for (auto [command, which] : views) {
        frame->Action(command)->trigger();
        EXPECT_TRUE(frame->Window(which)->isMaximized()) << command;
        for (auto [other, otherWindow] : views)
            EXPECT_EQ(frame->Action(other)->isChecked(), other == command) << command << " " << other;
    }
}

TEST_F(MainFrameTest, KeysAndTooltipsOfTheToolbarCommands)
{
    struct Case {
        int command;
        QKeySequence key;
        const char* tip;
    } cases[] = {
        {cmd::ViewPatterns, Qt::Key_F2, "View pattern editor (F2)"},
        {cmd::ViewMachines, Qt::Key_F3, "View machines (F3)"},
        {cmd::ViewSequence, Qt::Key_F4, "View sequence editor (F4)"},
        {cmd::Play, Qt::Key_F5, "Play (F5)"},
        {cmd::Pause, Qt::Key_F8, "Pause (F8)"},
        {cmd::ViewWaveTable, Qt::Key_F9, "View wavetable (F9)"},
        {cmd::ViewInfo, Qt::Key_F10, "View info (F10)"},
        {cmd::FreeAudioDevice, Qt::Key_F12, "Free wave output device (F12)"},
        {cmd::FileNew, QKeySequence("Ctrl+N"), "New"},
        {cmd::FileOpen, QKeySequence("Ctrl+O"), "Open"},
        {cmd::FileSave, QKeySequence("Ctrl+S"), "Save"},
    };
    // The F-key commands carry their key in parentheses in the tooltip, while the Ctrl commands'
    // tips are only the name.
    for (const Case& c : cases) {
        QAction* action = frame->Action(c.command);
        ASSERT_NE(action, nullptr) << c.command;
        EXPECT_EQ(action->shortcut(), c.key) << c.command;
        EXPECT_EQ(action->toolTip(), c.tip) << c.command;
    }
    // The toolbar tip of the free-device command is short; its status tip is the longer text the
    // status bar shows.
    EXPECT_EQ(frame->Action(cmd::FreeAudioDevice)->statusTip(), "Free wave output device for other applications");
}

// The pointer on a menu item or a toolbar button puts the command's prompt
// on the status bar; off it, the idle text comes back.
TEST_F(MainFrameTest, PromptsOfMenuItemsAndToolbarButtonsUnderThePointer)
{
    // The window is sized and activated first, and the test waits for it, so mouse events reach
    // menus and buttons laid out on screen.
    frame->resize(1024, 700);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    QStatusBar* status = frame->statusBar();
    EXPECT_EQ(status->currentMessage(), "Ready to rok");
    struct Case {
        int command;
        const char* prompt;
    } menuItems[] = {
        {cmd::FileNew, "Create a new song"},
        {cmd::FileOpen, "Open an existing song"},
        {cmd::FileSave, "Save the active song"},
        {cmd::FileSaveAs, "Save the active song with a new name"},
        {cmd::ViewCpuMonitor, "Show or hide CPU Monitor"},
        {cmd::ViewRecorder, "Show or hide Hard Disk Recorder"},
        {cmd::ViewMaster, "Show or hide Master"},
        {cmd::ViewTime, "Show or hide Time"},
        {cmd::ViewPreferences, "View preferences"},
        {cmd::TipOfTheDay, "Displays a Tip of the Day."},
    };
    QMenuBar* bar = frame->menuBar();
    for (const Case& c : menuItems) {
        QAction* action = frame->Action(c.command);
        ASSERT_NE(action, nullptr) << c.command;
        QMenu* menu = nullptr;
        // Finds the top-level menu that holds the action by scanning the menu bar's entries.
        for (QAction* top : bar->actions())
            if (top->menu() && top->menu()->actions().contains(action))
                menu = top->menu();
        ASSERT_NE(menu, nullptr) << c.command;
        // The menu is opened by clicking its title in the bar; the pointer is then moved onto the
        // item to raise its status prompt.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(TestStudio::RunUntil([&] { return menu->isVisible(); }, 5000)) << c.command;
        QTest::mouseMove(menu, menu->actionGeometry(action).center());
        EXPECT_TRUE(TestStudio::RunUntil([&] { return status->currentMessage() == c.prompt; }, 5000))
            << c.command << ": " << status->currentMessage().toStdString();
        // Hiding the menu and processing events closes it before the next case clicks another
        // title.
        menu->hide();
        QApplication::processEvents();
    }

    const Case buttons[] = {
        {cmd::FileNew, "Create a new song"},
        {cmd::FileOpen, "Open an existing song"},
        {cmd::FileSave, "Save the active song"},
        {cmd::ViewPatterns, "View pattern editor"},
        {cmd::ViewMachines, "View machines"},
        {cmd::ViewSequence, "View sequence editor"},
        {cmd::Play, "Play"},
        {cmd::Pause, "Pause"},
        {cmd::ViewWaveTable, "View wavetable"},
        {cmd::ViewInfo, "View info"},
        {cmd::FreeAudioDevice, "Free wave output device for other applications"},
    };
    auto* toolbar = frame->findChild<QToolBar*>("Toolbar");
    ASSERT_NE(toolbar, nullptr);
    for (const Case& c : buttons) {
        // widgetForAction gives the button the toolbar made for the command.
        QWidget* button = toolbar->widgetForAction(frame->Action(c.command));
        ASSERT_NE(button, nullptr) << c.command;
        QTest::mouseMove(button, button->rect().center());
        EXPECT_TRUE(TestStudio::RunUntil([&] { return status->currentMessage() == c.prompt; }, 5000))
            << c.command << ": " << status->currentMessage().toStdString();
        // Off the button: the idle text again.
        QTest::mouseMove(frame->Window(SongWindow::Info)->widget(), {20, 20});
        EXPECT_TRUE(TestStudio::RunUntil([&] { return status->currentMessage() == "Ready to rok"; }, 5000))
            << c.command << ": " << status->currentMessage().toStdString();
    }
}

// Without an X server's keyboard extension (here the offscreen platform)
// the lock panes are there, after the message pane, and never lit.
TEST_F(MainFrameTest, KeyLockPanesStayUnlitWhereTheLocksCannotBeRead)
{
    // The offscreen platform has no keyboard extension, so the frame reports the locks as
    // unreadable.
    EXPECT_FALSE(frame->KeyLocksReadable());
    const char* texts[] = {"CAP", "NUM", "SCRL"};
    int lastX = -1;
    for (int pane = 0; pane < 3; ++pane) {
        QLabel* label = frame->KeyLockPane(pane);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), texts[pane]);
        EXPECT_EQ(label->parentWidget(), frame->statusBar());
        // A timer pass runs for each pane, and the pane must still be disabled after it.
        frame->OnTimer();
        EXPECT_FALSE(label->isEnabled()) << texts[pane];
        // Each pane must sit to the right of the one before, which keeps the CAP, NUM, SCRL order.
        EXPECT_GT(label->x(), lastX) << texts[pane];
        lastX = label->x();
    }
}

// F6 and Shift+F6 go round the panes of the active song window; a window
// of one pane keeps the focus where it is.
TEST_F(MainFrameTest, F6AndShiftF6MoveTheFocusBetweenTheActiveWindowsPanes)
{
    frame->resize(1024, 700);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    // Presses F6 on whatever widget has focus, as a user's key would go, and fails the test if
    // nothing has focus.
    auto press = [](Qt::KeyboardModifiers modifiers) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key_F6, modifiers);
    };
    auto* sequence = dynamic_cast<CSeqFrame*>(frame->Window(SongWindow::Sequence)->widget());
    ASSERT_NE(sequence, nullptr);
    // The window is activated before focus is set and awaited; with two panes, F6 and Shift+F6
    // both just swap between the editor view and the pattern list.
    frame->Action(cmd::ViewSequence)->trigger();
    sequence->EditorView()->setFocus();
    ASSERT_TRUE(TestStudio::RunUntil([&] { return QApplication::focusWidget() == sequence->EditorView(); }, 5000));
    press(Qt::NoModifier);
    EXPECT_EQ(QApplication::focusWidget(), sequence->PatternList());
    press(Qt::NoModifier);
    EXPECT_EQ(QApplication::focusWidget(), sequence->EditorView());
    press(Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), sequence->PatternList());

    auto* waves = dynamic_cast<CWaveTableView*>(frame->Window(SongWindow::WaveTable)->widget());
    ASSERT_NE(waves, nullptr);
    frame->Action(cmd::ViewWaveTable)->trigger();
    waves->SlotList()->setFocus();
    ASSERT_TRUE(TestStudio::RunUntil([&] { return QApplication::focusWidget() == waves->SlotList(); }, 5000));
    // The wavetable window has three panes: F6 walks slot list, level list, browser and back to
    // the slot list, and Shift+F6 walks the same ring the other way.
    const std::pair<Qt::KeyboardModifiers, QWidget*> steps[] = {
        {Qt::NoModifier, waves->LevelList()}, {Qt::NoModifier, waves->Browser()},
        {Qt::NoModifier, waves->SlotList()},  {Qt::ShiftModifier, waves->Browser()},
        {Qt::ShiftModifier, waves->LevelList()},
    };
    for (auto [modifiers, expected] : steps) {
        press(modifiers);
        EXPECT_EQ(QApplication::focusWidget(), expected) << expected->metaObject()->className();
    }

    frame->Action(cmd::ViewInfo)->trigger();
    QWidget* info = frame->Window(SongWindow::Info)->widget();
    info->setFocus();
    ASSERT_TRUE(TestStudio::RunUntil([&] { return QApplication::focusWidget() == info; }, 5000));
    press(Qt::NoModifier);
    EXPECT_EQ(QApplication::focusWidget(), info);
}

// Play on the Silent driver, the one a studio without a chosen driver plays
// on: the status bar says why nothing is heard, the line stays while the
// song plays (a tip goes over it only while the pointer is on its button),
// and goes with Pause.
TEST_F(MainFrameTest, PlayOnTheSilentDriverSaysWhyNothingIsHeard)
{
    // The test requires the current driver to be the Silent one, since the notice is only expected
    // there.
    ASSERT_EQ(studio.app->Session().Drivers()->Drivers()[studio.app->Session().Drivers()->CurrentIndex()].name,
              "Silent");
    frame->resize(1024, 700);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    QStatusBar* status = frame->statusBar();
    auto* toolbar = frame->findChild<QToolBar*>("Toolbar");
    ASSERT_NE(toolbar, nullptr);
    QWidget* play = toolbar->widgetForAction(frame->Action(cmd::Play));
    QWidget* pause = toolbar->widgetForAction(frame->Action(cmd::Pause));
    QWidget* away = frame->Window(SongWindow::Info)->widget();
    ASSERT_TRUE(play && pause && away);
    // The notice comes from SilentDriverPlayText and is pinned here word for word.
    const std::string notice = SilentDriverPlayText;
    EXPECT_EQ(notice, "The Silent driver plays nothing: choose another in View > Preferences > Wave Output");
    auto message = [&] { return status->currentMessage().toStdString(); };
    // The pointer onto a button and off it again: what rests in the pane.
    auto restingAfterTipOf = [&](QWidget* button, const QString& tip) {
        QTest::mouseMove(button, button->rect().center());
        EXPECT_TRUE(TestStudio::RunUntil([&] { return status->currentMessage() == tip; }, 5000));
        QTest::mouseMove(away, {20, 20});
        // Waiting for the tip to go, rather than for a given text, lets the helper return whatever
        // the pane falls back to.
        EXPECT_TRUE(TestStudio::RunUntil([&] { return status->currentMessage() != tip; }, 5000));
        return message();
    };

    QTest::mouseMove(play, play->rect().center());
    // The pointer rests on Play first, so the click happens while the Play tip is up; the notice
    // must replace the tip at once.
    ASSERT_TRUE(TestStudio::RunUntil([&] { return status->currentMessage() == "Play"; }, 5000));
    QTest::mouseClick(play, Qt::LeftButton, {}, play->rect().center());
    EXPECT_TRUE(studio.app->Song()->IsPlaying());
    EXPECT_EQ(message(), notice);
    QTest::mouseMove(away, {20, 20});
    // Leaving the button while playing must not bring back the idle text; the notice stays.
    EXPECT_TRUE(TestStudio::RunUntil([&] { return message() == notice; }, 5000)) << message();
    EXPECT_EQ(restingAfterTipOf(pause, "Pause"), notice);
    // Nothing else changed: the song plays and its time moves on.
    const QString before = frame->TimeBar()->Text(1);
    // RunUntil with its default timeout waits for the current time to move, showing the song goes
    // on playing on the Silent driver.
    EXPECT_TRUE(TestStudio::RunUntil([&] { return frame->TimeBar()->Text(1) != before; }));

    QTest::mouseClick(pause, Qt::LeftButton, {}, pause->rect().center());
    EXPECT_FALSE(studio.app->Song()->IsPlaying());
    // After Pause, the pane falls back to the idle text rather than to the notice once the Play
    // tip goes.
    EXPECT_EQ(restingAfterTipOf(play, "Play"), "Ready to rok");

    // F5 says it too; Pause takes it away at once.
    away->setFocus();
    // F5 is sent to the focused Info widget and still starts playback through the Play shortcut.
    QTest::keyClick(away, Qt::Key_F5);
    EXPECT_TRUE(studio.app->Song()->IsPlaying());
    EXPECT_EQ(message(), notice);
    frame->Action(cmd::Pause)->trigger();
    // Triggering Pause directly clears the notice at once, with no pointer move or timer pass.
    EXPECT_EQ(message(), "Ready to rok");
}

TEST_F(MainFrameTest, PauseStopsTheSongAndPlayResumesIt)
{
    CSong& song = *studio.app->Song();
    // OnPlay starts playback directly; Pause triggered through its action stops it and unchecks
    // Play.
    frame->OnPlay();
    EXPECT_TRUE(song.IsPlaying());
    frame->Action(cmd::Pause)->trigger();
    EXPECT_FALSE(song.IsPlaying());
    EXPECT_FALSE(frame->Action(cmd::Play)->isChecked());
    frame->OnTimer();
    // After a timer pass the elapsed time shows zero while the song is paused.
    EXPECT_EQ(frame->TimeBar()->Text(0), "Elapsed 0:00:00:0 ");
}

TEST_F(MainFrameTest, ScreenshotsOfTheMainWindow)
{
    frame->resize(1024, 640);
    // Unequal peaks of 20000 and 900 give the two meters different fills for the pictures; OnTimer
    // draws them before the grab.
    studio.app->Session().Playback().posts.peakLeft.store(20000);
    studio.app->Session().Playback().posts.peakRight.store(900);
    frame->OnTimer();
    QImage shot = frame->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // ScreenshotPath gives where each picture is written; both saves must succeed.
    EXPECT_TRUE(shot.save(ScreenshotPath("quom-main-window.png")));
    EXPECT_TRUE(frame->MasterBar()->grab().save(ScreenshotPath("quom-master-bar.png")));
}

TEST_F(MainFrameTest, BarLayoutIsKeptInTheSettings)
{
    QAction* time = frame->Action(cmd::ViewTime);
    QAction* master = frame->Action(cmd::ViewMaster);
    ASSERT_TRUE(time->isChecked());
    // Hiding the Time bar before SaveDockState makes the saved layout differ from the one the test
    // builds next.
    time->trigger();
    EXPECT_FALSE(time->isChecked());
    frame->SaveDockState();
    time->trigger();
    master->trigger();
    EXPECT_TRUE(time->isChecked());
    EXPECT_FALSE(master->isChecked());
    // RestoreDockState brings back the saved layout, undoing both later toggles, and the saved
    // layout is kept under DockState and Layout in the settings.
    frame->RestoreDockState();
    EXPECT_FALSE(time->isChecked());
    EXPECT_TRUE(master->isChecked());
    EXPECT_FALSE(studio.app->Settings().GetString("DockState", "Layout").empty());
}

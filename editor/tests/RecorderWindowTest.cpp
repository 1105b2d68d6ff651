// The hard disk recorder's window as a user meets it: opened from the View
// menu, its file chosen in the studio's own file dialog, its messages in the
// studio's own message boxes. A file that cannot be made is named with the
// system's reason; the play keys reach the song while the window has the
// keyboard, so that a take records the song playing.
#include "MenuTestSupport.h"
#include "TestApp.h"
#include "core/RecorderTestSupport.h"

#include "core/edits/MachineEdits.h"
#include "core/session/SongSession.h"
#include "ui/CommandIds.h"
#include "ui/MainFrame.h"
#include "ui/tools/HardDiskRecorderDlg.h"

#include <registry/MachineTypeRegistry.h>
#include <song/Song.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using recordertest::ReadWave;
using recordertest::TempFolder;

// While it lives, this thread is refused what a folder's modes refuse, also
// when it runs as the superuser, who may otherwise write into any folder.
class FolderModesHold {
public:
    FolderModesHold()
    {
        if (syscall(SYS_capget, &header, saved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {saved[0], saved[1]};
        lowered[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        lowered[0].effective &= ~(1u << CAP_FOWNER);
        lowered[0].effective &= ~(1u << CAP_DAC_READ_SEARCH);
        lowered_ = syscall(SYS_capset, &header, lowered) == 0;
    }
    ~FolderModesHold()
    {
        if (lowered_)
            syscall(SYS_capset, &header, saved);
    }
    FolderModesHold(const FolderModesHold&) = delete;
    FolderModesHold& operator=(const FolderModesHold&) = delete;

private:
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved[2] = {};
    bool lowered_ = false;
};

class RecorderWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(studio.Start());
        frame = studio.app->MainFrame();
        frame->showNormal();
        frame->resize(1000, 700);
        QApplication::setActiveWindow(frame);
    }
    void TearDown() override
    {
        if (frame) {
            EXPECT_TRUE(CloseStudio(*studio.app));
        }
    }
    CSongSession& Session() { return studio.app->Session(); }
    CHardDiskRecorder& Recorder() { return Session().Recorder(); }

    // View > Hard Disk Recorder, with real clicks; the window then has the
    // keyboard.
    CHardDiskRecorderDlg* OpenRecorder()
    {
        QMenu* view = OpenBarMenu(*frame, "&View");
        if (!view || !ClickItem(view, "Hard Disk Recorder"))
            return nullptr;
        CHardDiskRecorderDlg* window = frame->RecorderWindow();
        if (window) {
            QApplication::setActiveWindow(window);
            window->AutoBox()->setFocus();
            QApplication::processEvents();
        }
        return window;
    }
    // The Output button, its file dialog answered with the answer given.
    bool ChooseFile(CHardDiskRecorderDlg& window, DialogAnswer answer)
    {
        DialogAnswerer answerer({std::move(answer)});
        QTest::mouseClick(window.OutputButton(), Qt::LeftButton);
        const bool answered = answerer.WaitUntilAnswered();
        EXPECT_EQ(answerer.Titles(), std::vector<std::string>{"Save As"});
        QApplication::setActiveWindow(&window);
        window.AutoBox()->setFocus();
        QApplication::processEvents();
        return answered;
    }
    // A key as the platform hands it over: to the window, where its focus
    // widget takes it.
    static void KeyToWindow(QWidget& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(window.windowHandle(), key, modifiers);
    }
    bool PumpUntil(const std::function<bool()>& done)
    {
        return TestStudio::RunUntil([&] {
            frame->OnTimer();
            return done();
        });
    }

    TestStudio studio{NoTipAtStartup, EDITOR_TEST_PROGRAM, nullptr, MachineViewAnswers::StudioDialogs};
    CMainFrame* frame = nullptr;
};

TEST_F(RecorderWindowTest, AFileInAReadOnlyFolderIsNamedWithTheReason)
{
    TempFolder folder;
    const std::string locked = folder / "locked";
    ASSERT_EQ(mkdir(locked.c_str(), 0555), 0);
    const std::string refused = locked + "/take.wav";
    CHardDiskRecorderDlg* window = OpenRecorder();
    ASSERT_NE(window, nullptr);

    // Cancelled, the dialog leaves the window without a file; chosen, the
    // file is the window's.
    ASSERT_TRUE(ChooseFile(*window, PressKey(Qt::Key_Escape)));
    EXPECT_EQ(window->OutputButton()->text(), "Save As...");
    EXPECT_FALSE(window->RecButton()->isEnabled());
    ASSERT_TRUE(ChooseFile(*window, TypeAndEnter(QString::fromStdString(refused))));
    ASSERT_EQ(window->OutputButton()->text().toStdString(), refused);

    QString text;
    DialogAnswerer told({NoteText(text, ClickButton("OK"))});
    {
        FolderModesHold modes;
        QTest::mouseClick(window->RecButton(), Qt::LeftButton);
    }
    ASSERT_TRUE(told.WaitUntilAnswered());
    EXPECT_EQ(told.Titles(), std::vector<std::string>{"Quom"});
    EXPECT_EQ(text.toStdString(), "WaveCreateFile() failed\n" + refused + "\nPermission denied");
    EXPECT_FALSE(Recorder().Recording());
    EXPECT_FALSE(std::filesystem::exists(refused));

    // The window stays ready: another file records.
    const std::string kept = folder / "kept.wav";
    ASSERT_TRUE(ChooseFile(*window, TypeAndEnter(QString::fromStdString(kept))));
    QTest::mouseClick(window->RecButton(), Qt::LeftButton);
    ASSERT_TRUE(Recorder().Recording());
    ASSERT_TRUE(PumpUntil([&] { return Recorder().FramesWritten() >= 4410; }));
    QTest::mouseClick(window->StopButton(), Qt::LeftButton);
    EXPECT_TRUE(ReadWave(kept).valid);
    EXPECT_TRUE(StudioGoesOn(*studio.app));
}

TEST_F(RecorderWindowTest, PlayAndPauseKeysReachTheSongWhileTheRecorderHasTheKeyboard)
{
    const CMachineType* noise = Session().MachineTypes().FindMachineType("Test Noise");
    ASSERT_NE(noise, nullptr);
    CHostMachine* source = Session().Machines().AddMachine(*noise, "Noise", 0.0f, 0.0f);
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(Session().Machines().Connect(source, Session().Song().Machines().front(), 16384));
    TempFolder folder;
    const std::string take = folder / "take.wav";
    CHardDiskRecorderDlg* window = OpenRecorder();
    ASSERT_NE(window, nullptr);

    // A play key while the file dialog asks is the dialog's: nothing plays.
    ASSERT_TRUE(ChooseFile(*window, Then([](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_F5); },
                                         TypeAndEnter(QString::fromStdString(take)))));
    EXPECT_FALSE(Session().Song().IsPlaying());
    QTest::mouseClick(window->AutoBox(), Qt::LeftButton, {}, QPoint(6, window->AutoBox()->height() / 2));
    ASSERT_TRUE(Recorder().Automatic());
    ASSERT_EQ(QApplication::focusWidget(), window->AutoBox());

    // Other chords stay the window's own: Ctrl+N asks no save question (a
    // question that came all the same would be cancelled).
    {
        DialogAnswerer none({ClickButton("Cancel")});
        KeyToWindow(*window, Qt::Key_N, Qt::ControlModifier);
        QApplication::processEvents();
        EXPECT_EQ(none.Titles(), std::vector<std::string>{});
    }
    EXPECT_NE(Session().Song().FindMachine("Noise"), nullptr);

    // F5: the song plays and the take starts with it.
    const int before = Session().Song().position.load();
    KeyToWindow(*window, Qt::Key_F5);
    EXPECT_TRUE(Session().Song().IsPlaying());
    EXPECT_TRUE(Recorder().Recording());
    frame->UpdateCommandStates();
    EXPECT_TRUE(frame->Action(cmd::Play)->isChecked());
    ASSERT_TRUE(PumpUntil(
        [&] { return Recorder().FramesWritten() >= 22050 && Session().Song().position.load() != before; }));

    // F8: both stop, and the automatic option is spent.
    KeyToWindow(*window, Qt::Key_F8);
    EXPECT_FALSE(Session().Song().IsPlaying());
    EXPECT_FALSE(Recorder().Recording());
    EXPECT_FALSE(Recorder().Automatic());
    frame->OnTimer();
    EXPECT_FALSE(window->AutoBox()->isChecked());
    const recordertest::WaveFileContents recorded = ReadWave(take);
    ASSERT_TRUE(recorded.valid);
    EXPECT_GE(recorded.factFrames, 22050u);
    EXPECT_TRUE(std::any_of(recorded.samples.begin(), recorded.samples.end(), [](int16_t s) { return s != 0; }))
        << "the take holds sound";

    // Without the option, F5 plays again and records nothing more.
    const uint32_t frames = Recorder().FramesWritten();
    KeyToWindow(*window, Qt::Key_F5);
    EXPECT_TRUE(Session().Song().IsPlaying());
    EXPECT_FALSE(Recorder().Recording());
    KeyToWindow(*window, Qt::Key_F8);
    EXPECT_FALSE(Session().Song().IsPlaying());
    EXPECT_EQ(Recorder().FramesWritten(), frames);
    EXPECT_TRUE(StudioGoesOn(*studio.app));
}

}  // namespace

// The preferences dialog in a running studio, driven with key and mouse
// events: its menu item and its four pages, Cancel; the Wave Output page's
// driver switches while a song plays (Silent, ALSA on a file device, JACK
// on the session's dummy server) with each new rate taken at the next tick,
// the driver's own settings edited and the device reopened, and Play's line
// about the Silent driver in the status bar; the Wavetable page's
// directories. The MIDI pages are tested in PreferencesMidiTest.cpp. Every
// page is written as a screenshot.
#include "JackTestSupport.h"
#include "PreferencesTestSupport.h"
#include "core/SessionTestSupport.h"

#include "core/prefs/SilentDriverNotice.h"
#include "core/session/SongSession.h"
#include "ui/CommandIds.h"
#include "ui/MainFrame.h"
#include "ui/prefs/DriverConfigDialog.h"
#include "ui/prefs/PrefAudioPage.h"
#include "ui/prefs/PrefMidiOutPage.h"
#include "ui/prefs/PrefWavetablePage.h"
#include "ui/prefs/PreferencesDialog.h"

#include <driverhost/AudioDriverHost.h>
#include <hostmachine/HostMachine.h>
#include <song/Song.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <jack/jack.h>

#include <filesystem>

namespace {

int JackServerRate()
{
    jack_client_t* probe = jacktest::Probe();
    return probe ? static_cast<int>(jack_get_sample_rate(probe)) : 0;
}

TEST_F(PreferencesTest, TheViewMenuOpensFourPagesAndCancelLeavesEverythingAsItWas)
{
    QAction* item = App().MainFrame()->Action(cmd::ViewPreferences);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(), "&Preferences...");
    EXPECT_EQ(item->statusTip(), "View preferences");
    QMenu* view = App().MainFrame()->menuBar()->findChild<QMenu*>("ViewMenu");
    ASSERT_TRUE(view);
    EXPECT_EQ(view->actions().back(), item);

    CPreferences* dialog = Open();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->windowTitle(), "Preferences");
    QStringList tabs;
    for (int i = 0; i < dialog->Tabs()->count(); ++i)
        tabs << dialog->Tabs()->tabText(i);
    EXPECT_EQ(tabs, (QStringList{"Wave Output", "Wavetable", "MIDI Input", "MIDI Output"}));
    EXPECT_EQ(dialog->Tabs()->currentIndex(), 0);
    EXPECT_FALSE(dialog->ApplyButton()->isEnabled());
    EXPECT_EQ(dialog->AudioPage()->DriverList()->currentText(), "Silent");

    const char* shots[] = {"preferences-wave-output.png", "preferences-wavetable.png", "preferences-midi-input.png",
                           "preferences-midi-output.png"};
    for (int i = 0; i < 4; ++i) {
        ShowTab(dialog, i);
        ASSERT_EQ(dialog->Tabs()->currentIndex(), i);
        EXPECT_TRUE(dialog->grab().save(ScreenshotPath(shots[i])));
    }
    // The output list's place on its page, in pixels.
    QListWidget* outputs = dialog->MidiOutPage()->Devices();
    EXPECT_EQ(outputs->geometry(), QRect(17, 35, dialog->MidiOutPage()->width() - 34, 180));

    ChooseWithKeys(dialog->AudioPage()->DriverList(), DriverIndex("ALSA"));
    EXPECT_TRUE(dialog->ApplyButton()->isEnabled());
    QPointer<CPreferences> open = dialog;
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return open.isNull(); }));
    EXPECT_EQ(Session().Drivers()->Drivers()[Session().Drivers()->CurrentIndex()].name, "Silent");
    EXPECT_EQ(s.studio.app->Settings().GetString("Settings", "AudioDriver"), "");
}

TEST_F(PreferencesTest, DriversSwitchWhileTheSongPlaysAndTheNewRateCountsAtTheNextTick)
{
    if (!NeedJack())
        GTEST_SKIP() << "no JACK server answers";
    int jackRate = JackServerRate();
    ASSERT_GT(jackRate, 0);
    PlayingProbe();
    App().MainFrame()->Action(cmd::Play)->trigger();
    ASSERT_TRUE(Session().Song().IsPlaying());
    ASSERT_TRUE(RateAtTick(22050));

    CPreferences* dialog = Open();
    ASSERT_TRUE(dialog);
    QComboBox* drivers = dialog->AudioPage()->DriverList();
    struct Step {
        const char* driver;
        int rate;
    } steps[] = {{"ALSA", 32000}, {"JACK", jackRate}, {"Silent", 22050}};
    for (const Step& step : steps) {
        ChooseWithKeys(drivers, DriverIndex(step.driver));
        ASSERT_EQ(drivers->currentText(), step.driver);
        QTest::mouseClick(dialog->ApplyButton(), Qt::LeftButton);
        EXPECT_EQ(Session().Drivers()->CurrentIndex(), DriverIndex(step.driver));
        EXPECT_FALSE(dialog->ApplyButton()->isEnabled());
        EXPECT_TRUE(RateAtTick(step.rate)) << step.driver << " gave " << ProbeOf("Test Probe").rate;
        EXPECT_TRUE(Session().Song().IsPlaying()) << step.driver;
        EXPECT_TRUE(SongMoves()) << step.driver;
        EXPECT_TRUE(NoLockTimeout()) << step.driver;
        if (std::string(step.driver) == "ALSA") {
            // The sound went through the device into its file.
            EXPECT_TRUE(WaitFor([] { return std::filesystem::exists(CapturePath()) &&
                                            std::filesystem::file_size(CapturePath()) > 0; }));
            // Its own settings in the small dialog: the device reopens at
            // the new rate, which the next tick uses.
            QTest::mouseClick(dialog->AudioPage()->ConfigButton(), Qt::LeftButton);
            CDriverConfigDlg* config = dialog->AudioPage()->ConfigDialog();
            ASSERT_TRUE(config && config->isVisible());
            EXPECT_EQ(config->windowTitle(), "ALSA settings");
            auto* device = qobject_cast<QLineEdit*>(config->Field("Device"));
            ASSERT_TRUE(device);
            EXPECT_EQ(device->text().toStdString(), "quom_capture:FILE=" + CapturePath());
            auto* rate = qobject_cast<QSpinBox*>(config->Field("SampleRate"));
            ASSERT_TRUE(rate);
            EXPECT_EQ(rate->value(), 32000);
            ASSERT_TRUE(qobject_cast<QSpinBox*>(config->Field("PeriodFrames")));
            ASSERT_TRUE(qobject_cast<QSpinBox*>(config->Field("BufferFrames")));
            TypeInto(rate, "48000");
            EXPECT_TRUE(config->grab().save(ScreenshotPath("preferences-alsa-settings.png")));
            QTest::mouseClick(config->OkButton(), Qt::LeftButton);
            EXPECT_EQ(App().Settings().GetInt("ALSA", "SampleRate", 0), 48000);
            EXPECT_TRUE(RateAtTick(48000)) << ProbeOf("Test Probe").rate;
            EXPECT_TRUE(Session().Song().IsPlaying());
            EXPECT_TRUE(SongMoves());
        }
        if (std::string(step.driver) == "JACK") {
            QTest::mouseClick(dialog->AudioPage()->ConfigButton(), Qt::LeftButton);
            CDriverConfigDlg* config = dialog->AudioPage()->ConfigDialog();
            ASSERT_TRUE(config);
            auto* client = qobject_cast<QLineEdit*>(config->Field("ClientName"));
            ASSERT_TRUE(client);
            EXPECT_EQ(client->text().toStdString(), "quom-prefs-" + Pid());
            EXPECT_TRUE(config->grab().save(ScreenshotPath("preferences-jack-settings.png")));
            QPointer<CDriverConfigDlg> gone = config;
            QTest::keyClick(config, Qt::Key_Escape);
            EXPECT_TRUE(WaitFor([&] { return gone.isNull(); }));
        }
    }
    EXPECT_TRUE(PressOk(dialog));
    EXPECT_EQ(App().Settings().GetString("Settings", "AudioDriver"), "Silent");
    EXPECT_TRUE(NoLockTimeout());
}

TEST_F(PreferencesTest, OkRecreatesTheUntouchedDriverAndAPausedSongsMachinesGoOn)
{
    CHostMachine* probe = PlayingProbe();
    ASSERT_TRUE(probe);
    ASSERT_TRUE(RateAtTick(22050));
    ASSERT_FALSE(Session().Song().IsPlaying());
    int position = Session().Song().position.load();

    // Configure of the current driver: the new rate at the next tick.
    CPreferences* dialog = Open();
    ASSERT_TRUE(dialog);
    QTest::mouseClick(dialog->AudioPage()->ConfigButton(), Qt::LeftButton);
    CDriverConfigDlg* config = dialog->AudioPage()->ConfigDialog();
    ASSERT_TRUE(config);
    EXPECT_EQ(config->windowTitle(), "Silent settings");
    TypeInto(config->Field("SampleRate"), "11025");
    QTest::keyClick(config->Field("SampleRate"), Qt::Key_Return);
    EXPECT_TRUE(RateAtTick(11025));

    // OK with the page untouched closes and makes the driver again; the
    // player is not left held: the machines tick on while the song stays
    // paused.
    ASSERT_TRUE(App().Settings().WriteInt("Silent", "SampleRate", 16000));
    EXPECT_TRUE(PressOk(dialog));
    EXPECT_TRUE(RateAtTick(16000));
    EXPECT_TRUE(SongMoves());
    EXPECT_FALSE(Session().Song().IsPlaying());
    EXPECT_EQ(Session().Song().position.load(), position);
    EXPECT_EQ(App().Settings().GetString("Settings", "AudioDriver"), "Silent");
    EXPECT_TRUE(NoLockTimeout());
}

// The status bar's line about the Silent driver is told by Play while that
// driver is the current one, and only then: it goes once the song plays on
// another, whose Play says nothing of it.
TEST_F(PreferencesTest, PlaySpeaksOfTheSilentDriverOnlyWhileItIsTheCurrentOne)
{
    QStatusBar* status = App().MainFrame()->statusBar();
    QAction* play = App().MainFrame()->Action(cmd::Play);
    play->trigger();
    ASSERT_TRUE(Session().Song().IsPlaying());
    EXPECT_EQ(status->currentMessage().toStdString(), SilentDriverPlayText);

    struct Step {
        const char* driver;
        bool told;
    } steps[] = {{"ALSA", false}, {"Silent", true}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.driver);
        CPreferences* dialog = Open();
        ASSERT_TRUE(dialog);
        ChooseWithKeys(dialog->AudioPage()->DriverList(), DriverIndex(step.driver));
        EXPECT_TRUE(PressOk(dialog));
        ASSERT_EQ(Session().Drivers()->CurrentIndex(), DriverIndex(step.driver));
        EXPECT_TRUE(Session().Song().IsPlaying());
        if (!step.told) {
            EXPECT_TRUE(WaitFor([&] { return status->currentMessage() == "Ready to rok"; }))
                << status->currentMessage().toStdString();
        }
        play->trigger();
        EXPECT_EQ(status->currentMessage() == SilentDriverPlayText, step.told) << status->currentMessage().toStdString();
        EXPECT_TRUE(SongMoves());
    }
    App().MainFrame()->Action(cmd::Pause)->trigger();
    EXPECT_EQ(status->currentMessage().toStdString(), "Ready to rok");
    EXPECT_TRUE(NoLockTimeout());
}

TEST_F(PreferencesTest, WaveDirectoriesAreAddedSortedRemovedAndStored)
{
    CPreferences* dialog = Open();
    ASSERT_TRUE(dialog);
    ShowTab(dialog, 1);
    CPrefWavetable* page = dialog->WavetablePage();
    auto& prompts = s.studio.prompts;
    auto add = [&](const std::string& folder) {
        prompts.folderName = folder;
        QTest::mouseClick(page->AddButton(), Qt::LeftButton);
    };
    add("/waves/drums");
    add("/waves/Bass");
    add("/waves/choir");
    ASSERT_EQ(prompts.folderDialogs.size(), 3u);
    EXPECT_EQ(prompts.folderDialogs[0], WaveDirFolderTitle);
    std::vector<std::string> shown;
    for (int i = 0; i < page->List()->count(); ++i)
        shown.push_back(page->List()->item(i)->text().toStdString());
    EXPECT_EQ(shown, (std::vector<std::string>{"/waves/Bass", "/waves/choir", "/waves/drums"}));
    EXPECT_TRUE(dialog->ApplyButton()->isEnabled());

    // A browser closed without a choice adds nothing.
    add("");
    EXPECT_EQ(page->List()->count(), 3);
    // The selected one goes.
    QListWidgetItem* choir = page->List()->item(1);
    QTest::mouseClick(page->List()->viewport(), Qt::LeftButton, {}, page->List()->visualItemRect(choir).center());
    QTest::mouseClick(page->RemoveButton(), Qt::LeftButton);
    EXPECT_EQ(page->List()->count(), 2);
    EXPECT_TRUE(page->grab().save(ScreenshotPath("preferences-wavetable-filled.png")));

    // The wave table's list changes only with OK (or Apply).
    EXPECT_TRUE(Session().WaveDirectories().Paths().empty());
    EXPECT_TRUE(PressOk(dialog));
    EXPECT_EQ(Session().WaveDirectories().Paths(), (std::vector<std::string>{"/waves/Bass", "/waves/drums"}));
    EXPECT_EQ(App().Settings().GetInt("Settings", "numWaveDirs", 0), 2);
    EXPECT_EQ(App().Settings().GetString("Settings", "WaveDir1"), "/waves/drums");

    // Full at 64: Add asks nothing.
    std::vector<std::string> many;
    for (int i = 0; i < 64; ++i)
        many.push_back("/w/" + std::to_string(i));
    Session().WaveDirectories().SetPaths(many);
    dialog = Open();
    ASSERT_TRUE(dialog);
    ShowTab(dialog, 1);
    EXPECT_EQ(dialog->WavetablePage()->List()->count(), 64);
    page = dialog->WavetablePage();
    prompts.folderDialogs.clear();
    add("/w/extra");
    EXPECT_TRUE(prompts.folderDialogs.empty());
    EXPECT_EQ(page->List()->count(), 64);
}

}  // namespace

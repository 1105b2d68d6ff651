// The preferences in a running studio, driven with key and mouse events:
// driver switches while a song plays (Silent, ALSA on a file device, JACK on
// the session's dummy server) with each new rate taken at the next tick,
// the driver's own settings edited and the device reopened, the wave
// directories, the MIDI input on the server's JACK ports with its bindings
// kept, the named controllers, the MIDI output devices, and apply steps
// that stop at the first failure; Play's line about the Silent driver in the
// status bar. Every page is written as a screenshot.
#include "DialogTestSupport.h"
#include "JackMidiSender.h"
#include "JackTestSupport.h"
#include "core/SessionTestSupport.h"

#include "core/prefs/MidiOutChoice.h"
#include "core/prefs/PreferenceEdits.h"
#include "core/prefs/SilentDriverNotice.h"
#include "core/session/SongSession.h"
#include "ui/CommandIds.h"
#include "ui/MainFrame.h"
#include "ui/dialogs/AddControllerDialog.h"
#include "ui/prefs/DriverConfigDialog.h"
#include "ui/prefs/PrefAudioPage.h"
#include "ui/prefs/PrefMidiOutPage.h"
#include "ui/prefs/PrefMidiPage.h"
#include "ui/prefs/PrefWavetablePage.h"
#include "ui/prefs/PreferencesDialog.h"

#include <driverhost/AudioDriverHost.h>
#include <hostmachine/HostMachine.h>
#include <midi/MidiInput.h>
#include <song/Song.h>

#include <platform/FakeMidi.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <jack/jack.h>
#include <rtmidi/RtMidi.h>

#include <filesystem>
#include <unistd.h>

namespace {

std::string Pid() { return std::to_string(getpid()); }

std::string CapturePath() { return testing::TempDir() + "quom-prefs-capture-" + Pid() + ".raw"; }

std::string StudioSettings()
{
    return "[Silent]\nSampleRate=22050\n"
           "[ALSA]\nDevice=quom_capture:FILE=" +
           CapturePath() + "\nSampleRate=32000\nPeriodFrames=256\nBufferFrames=1024\n" +
           "[JACK]\nClientName=quom-prefs-" + Pid() + "\nConnectPorts=0\n";
}

bool NeedJack()
{
    if (JackAnswers())
        return true;
    if (std::getenv("QUOM_JACK_RUNNING"))
        ADD_FAILURE() << "QUOM_JACK_RUNNING is set but no JACK server answers";
    return false;
}

int JackServerRate()
{
    jack_client_t* probe = jacktest::Probe();
    return probe ? static_cast<int>(jack_get_sample_rate(probe)) : 0;
}

// Chooses a list entry the way a user does with the keyboard.
void ChooseWithKeys(QComboBox* box, int index)
{
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(box, Qt::Key_Down);
}

int EntryOf(QComboBox* box, const std::string& text)
{
    return box->findText(QString::fromStdString(text), Qt::MatchContains);
}

void ShowTab(CPreferences* dialog, int index)
{
    QTabBar* bar = dialog->Tabs()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

void TypeInto(QWidget* field, const QString& text)
{
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
}

class PreferencesTest : public ::testing::Test {
protected:
    explicit PreferencesTest(std::string settings = StudioSettings()) : s(std::move(settings)) {}
    void SetUp() override
    {
        ASSERT_TRUE(s.started);
        // No test reaches the system's MIDI outputs.
        Session().MidiOutChoice().SetPortMaker([this] {
            auto port = std::make_unique<platform::FakeMidiOut>(outputNames);
            outputs.push_back(port.get());
            return port;
        });
    }
    void TearDown() override
    {
        if (QPointer<CPreferences> open = App().Preferences()) {
            open->reject();
            WaitFor([&] { return open.isNull(); });
        }
        std::filesystem::remove(CapturePath());
    }

    CQuomApp& App() { return *s.studio.app; }
    CSongSession& Session() { return s.Session(); }
    CPreferences* Open()
    {
        App().MainFrame()->Action(cmd::ViewPreferences)->trigger();
        CPreferences* dialog = App().Preferences();
        EXPECT_TRUE(dialog && dialog->isVisible());
        return dialog;
    }
    // OK, then the dialog is gone.
    bool PressOk(CPreferences* dialog)
    {
        QPointer<CPreferences> open = dialog;
        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
        return WaitFor([&] { return open.isNull(); });
    }
    int DriverIndex(const std::string& name)
    {
        const auto& drivers = Session().Drivers()->Drivers();
        for (size_t i = 0; i < drivers.size(); ++i)
            if (drivers[i].name == name)
                return static_cast<int>(i);
        ADD_FAILURE() << "no driver " << name;
        return -1;
    }
    CHostMachine* PlayingProbe()
    {
        CHostMachine* probe = s.Add("Test Probe", "P");
        EXPECT_TRUE(probe && Session().Machines().Connect(probe, s.Master(), 16384));
        return probe;
    }
    bool RateAtTick(int rate)
    {
        return WaitFor([&] { return ProbeOf("Test Probe").rate == rate; });
    }
    bool SongMoves()
    {
        unsigned start = Session().Song().tickCounter;
        return WaitFor([&] { return Session().Song().tickCounter > start + 2; });
    }
    bool NoLockTimeout()
    {
        s.Pump();
        QApplication::processEvents();
        for (const std::string& text : s.studio.prompts.messages)
            if (text.find("timeout") != std::string::npos) {
                ADD_FAILURE() << text;
                return false;
            }
        return true;
    }

    DialogStudio s;
    std::vector<std::string> outputNames{"Synth", "Drums", "Lights"};
    std::vector<platform::FakeMidiOut*> outputs;
};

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

TEST_F(PreferencesTest, TheMidiInputPageOpensAJackPortAndKeepsTheBindingsOfTheOpenOne)
{
    if (!NeedJack())
        GTEST_SKIP() << "no JACK server answers";
    // Other test processes make and remove MIDI ports while ours opens.
    jacktest::MidiPortsLock portsLock;
    jacktest::JackMidiSender knobs("QuomPrefsTest-" + Pid(), "knobs");
    std::string error;
    Session().OpenMidiInput(platform::CreateMidiIn(platform::MidiBackend::Jack, "QuomPrefsStudio-" + Pid(), error));
    CMidiInput* midi = Session().MidiInput();
    ASSERT_TRUE(midi) << error;
    CHostMachine* probe = PlayingProbe();
    ASSERT_TRUE(probe);

    CPreferences* dialog = Open();
    ASSERT_TRUE(dialog);
    ShowTab(dialog, 2);
    QComboBox* devices = dialog->MidiPage()->DeviceList();
    std::string port = "QuomPrefsTest-" + Pid() + ":knobs";
    int entry = EntryOf(devices, port);
    ASSERT_GE(entry, 1) << "the server's JACK MIDI ports are listed";
    // None is chosen: "None" before the ports.
    EXPECT_EQ(devices->currentIndex(), 0);
    EXPECT_EQ(devices->itemText(0), "None");
    ChooseWithKeys(devices, entry);
    QTest::mouseClick(dialog->ApplyButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog->MidiPage()->grab().save(ScreenshotPath("preferences-midi-input-jack.png")));
    ASSERT_TRUE(midi->IsOpen()) << midi->LastError();
    EXPECT_NE(midi->OpenDeviceName().find(port), std::string::npos);
    EXPECT_EQ(App().Settings().GetInt("Settings", "MidiInputDevice", -1), entry - 1);

    // Bound before the next Apply, moving its parameter after it.
    ASSERT_TRUE(midi->BindController({3, 21, "Knob"}, probe, ParameterGroupGlobal, 0, 1));
    EXPECT_TRUE(PressOk(dialog));
    ASSERT_EQ(midi->GetBindings(3, 21).size(), 1u);
    const unsigned char controller[] = {0xB3, 21, 127};
    EXPECT_TRUE(WaitForJack([&] {
        knobs.sendMessage(controller, 3);
        return probe->GetParameterValue(ParameterGroupGlobal, 0, 1) == 0xFE;
    }));
    EXPECT_TRUE(WaitFor([] { return ProbeOf("Test Probe").level == 0xFE; }));
    midi->Close();
}

class ControllerPreferencesTest : public PreferencesTest {
protected:
    ControllerPreferencesTest()
        : PreferencesTest("[Settings]\nnumMidiControllers=5\nMidiController0=Volume,0,7\n"
                          "MidiController1=pan,1,10\nMidiController2=Cutoff,2,74\n")
    {
    }
    void SetUp() override
    {
        PreferencesTest::SetUp();
        Session().MidiControllers().Load(App().Settings());
        auto device = std::make_unique<platform::FakeMidiIn>(std::vector<std::string>{"Keys", "Knobs"});
        fake = device.get();
        Session().OpenMidiInput(std::move(device));
    }
    std::vector<std::string> Rows(CPreferences* dialog)
    {
        std::vector<std::string> rows;
        QTreeWidget* list = dialog->MidiPage()->Controllers();
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = list->topLevelItem(i);
            rows.push_back((item->text(0) + " " + item->text(1) + " " + item->text(2)).toStdString());
        }
        return rows;
    }
    void Rename(CPreferences* dialog, int row, const QString& name)
    {
        QTreeWidget* list = dialog->MidiPage()->Controllers();
        list->setFocus();
        list->setCurrentItem(list->topLevelItem(row));
        QTest::keyClick(list, Qt::Key_F2);
        QLineEdit* editor = nullptr;
        for (QLineEdit* line : list->findChildren<QLineEdit*>())
            if (line->isVisible())
                editor = line;
        ASSERT_TRUE(editor);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, name);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    }
    platform::FakeMidiIn* fake = nullptr;
};

TEST_F(ControllerPreferencesTest, NamesAreEditedInPlaceAddedAndRemovedAndWhatCannotBeStoredIsRefused)
{
    CPreferences* dialog = Open();
    ASSERT_TRUE(dialog);
    ShowTab(dialog, 2);
    QTreeWidget* list = dialog->MidiPage()->Controllers();
    EXPECT_EQ(list->headerItem()->text(0), "Name");
    EXPECT_EQ(list->columnWidth(0), 161);
    EXPECT_EQ(list->columnWidth(1), 60);
    // Sorted by name; the two entries the count promised and the file
    // lacks are left out.
    ASSERT_EQ(Session().MidiControllers().Entries().size(), 5u);
    EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"Cutoff 2 74", "pan 1 10", "Volume 0 7"}));

    Rename(dialog, 1, "Pan,L");
    Rename(dialog, 1, "");
    EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"Cutoff 2 74", "pan 1 10", "Volume 0 7"}));
    EXPECT_FALSE(dialog->ApplyButton()->isEnabled());
    Rename(dialog, 2, "Amp");
    EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"Amp 0 7", "Cutoff 2 74", "pan 1 10"}));
    EXPECT_TRUE(dialog->ApplyButton()->isEnabled());

    list->setCurrentItem(list->topLevelItem(1));
    QTest::mouseClick(dialog->MidiPage()->RemoveButton(), Qt::LeftButton);
    EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"Amp 0 7", "pan 1 10"}));

    // Add learns a controller; a name with a comma is not taken.
    ASSERT_TRUE(Session().MidiInput()->Open(1));
    QTest::mouseClick(dialog->MidiPage()->AddButton(), Qt::LeftButton);
    CAddControllerDlg* learn = dialog->MidiPage()->AddDialog();
    ASSERT_TRUE(learn && learn->isVisible());
    EXPECT_TRUE(WaitFor([&] {
        fake->Deliver(0xB4, 71, 5);
        return learn->ControllerReceived();
    }));
    QTest::keyClicks(learn->NameEdit(), "Res,o");
    EXPECT_FALSE(learn->OkButton()->isEnabled());
    learn->NameEdit()->clear();
    QTest::keyClicks(learn->NameEdit(), "Reso");
    ASSERT_TRUE(learn->OkButton()->isEnabled());
    QTest::mouseClick(learn->OkButton(), Qt::LeftButton);
    EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"Amp 0 7", "pan 1 10", "Reso 4 71"}));
    EXPECT_TRUE(dialog->MidiPage()->grab().save(ScreenshotPath("preferences-midi-controllers.png")));

    EXPECT_TRUE(PressOk(dialog));
    const auto& entries = Session().MidiControllers().Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[2].name, "Reso");
    EXPECT_EQ(App().Settings().GetInt("Settings", "numMidiControllers", 0), 3);
    EXPECT_EQ(App().Settings().GetString("Settings", "MidiController0"), "Amp,0,7");
    EXPECT_EQ(App().Settings().GetString("Settings", "MidiController2"), "Reso,4,71");
    EXPECT_EQ(App().Settings().GetString("Settings", "MidiController3", "gone"), "gone");
}

// OK applies only the pages that were shown: here the first one. The
// others, never filled, leave the controllers, the wave directories, the
// MIDI input and the output devices as they are.
TEST_F(ControllerPreferencesTest, OkAppliesOnlyThePagesThatWereShown)
{
    Session().WaveDirectories().SetPaths({"/stored"});
    ASSERT_TRUE(Session().WaveDirectories().Save(App().Settings()));
    ASSERT_TRUE(Session().MidiInput()->Open(1));
    CPreferences* dialog = Open();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(PressOk(dialog));
    EXPECT_EQ(App().Settings().GetString("Settings", "AudioDriver"), "Silent");
    EXPECT_EQ(Session().MidiControllers().Entries().size(), 5u);
    EXPECT_EQ(App().Settings().GetInt("Settings", "numMidiControllers", 0), 5);
    EXPECT_EQ(Session().WaveDirectories().Paths(), std::vector<std::string>{"/stored"});
    EXPECT_EQ(App().Settings().GetString("Settings", "WaveDir0"), "/stored");
    EXPECT_TRUE(Session().MidiInput()->IsOpen());
    EXPECT_EQ(App().Settings().GetString("Settings", "OpenMidiOutDevs", "none"), "none");
}

// A MIDI input that does not open traps no one: it is told and the stored
// choice stays, while OK closes the sheet and stores the controllers and
// every other page. "None" then closes the input and stores none.
TEST_F(ControllerPreferencesTest, AMidiInputThatFailsIsToldAndOkStillStoresEveryOtherPage)
{
    ASSERT_TRUE(Session().Preferences().ChooseMidiInput(0, "Keys"));
    CPreferences* dialog = Open();
    ASSERT_TRUE(dialog);
    ShowTab(dialog, 1);
    s.studio.prompts.folderName = "/waves";
    QTest::mouseClick(dialog->WavetablePage()->AddButton(), Qt::LeftButton);
    ShowTab(dialog, 2);
    QComboBox* devices = dialog->MidiPage()->DeviceList();
    ASSERT_EQ(devices->count(), 3);
    EXPECT_EQ(devices->itemText(0), "None");
    EXPECT_EQ(devices->currentText(), "Keys");
    ChooseWithKeys(devices, 2);
    EXPECT_EQ(devices->currentText(), "Knobs");
    Rename(dialog, 2, "Amp");
    ShowTab(dialog, 3);
    QListWidget* outputs = dialog->MidiOutPage()->Devices();
    outputs->setFocus();
    outputs->setCurrentRow(1);
    QTest::keyClick(outputs, Qt::Key_Space);
    fake->failOpen_ = true;

    EXPECT_TRUE(PressOk(dialog));
    const auto& messages = s.studio.prompts.messages;
    EXPECT_TRUE(WaitFor([&] { return !messages.empty(); }));
    EXPECT_EQ(messages, std::vector<std::string>{"MidiInput init failed"});
    EXPECT_FALSE(Session().MidiInput()->IsOpen());
    EXPECT_EQ(App().Settings().GetInt("Settings", "MidiInputDevice", -1), 0);
    EXPECT_EQ(App().Settings().GetString("Settings", "MidiInputDeviceName"), "Keys");
    EXPECT_EQ(App().Settings().GetString("Settings", "AudioDriver"), "Silent");
    EXPECT_EQ(App().Settings().GetString("Settings", "WaveDir0"), "/waves");
    EXPECT_EQ(Session().WaveDirectories().Paths(), (std::vector<std::string>{"/waves"}));
    EXPECT_EQ(App().Settings().GetInt("Settings", "numMidiControllers", 0), 3);
    EXPECT_EQ(App().Settings().GetString("Settings", "MidiController0"), "Amp,0,7");
    EXPECT_EQ(Session().MidiControllers().Entries().size(), 3u);
    EXPECT_EQ(App().Settings().GetString("Settings", "OpenMidiOutDevs", "none"), "01");
    EXPECT_TRUE(Session().MidiOut().IsOpen(1));

    // "None" closes the input, and the next start opens none.
    fake->failOpen_ = false;
    ASSERT_TRUE(Session().Preferences().ChooseMidiInput(1, "Knobs"));
    dialog = Open();
    ASSERT_TRUE(dialog);
    ShowTab(dialog, 2);
    devices = dialog->MidiPage()->DeviceList();
    EXPECT_EQ(devices->currentText(), "Knobs");
    ChooseWithKeys(devices, 0);
    EXPECT_TRUE(dialog->MidiPage()->grab().save(ScreenshotPath("preferences-midi-input-none.png")));
    EXPECT_TRUE(PressOk(dialog));
    EXPECT_FALSE(Session().MidiInput()->IsOpen());
    EXPECT_EQ(App().Settings().GetInt("Settings", "MidiInputDevice", 0), -1);
    EXPECT_EQ(App().Settings().GetString("Settings", "MidiInputDeviceName"), "");
    dialog = Open();
    ASSERT_TRUE(dialog);
    ShowTab(dialog, 2);
    EXPECT_EQ(dialog->MidiPage()->DeviceList()->currentText(), "None");
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(PreferencesTest, CheckedOutputDevicesAreOpenedAndThoseThatFailAreTold)
{
    // Stored at a time when the system had a sixth device.
    ASSERT_TRUE(App().Settings().WriteString("Settings", "OpenMidiOutDevs", "05"));
    Session().Preferences().LoadMidiOutDevices();
    auto& messages = s.studio.prompts.messages;
    EXPECT_TRUE(WaitFor([&] { return !messages.empty(); }));
    EXPECT_EQ(messages, (std::vector<std::string>{"Can't open midi device 5"}));
    CPreferences* dialog = Open();
    ASSERT_TRUE(dialog);
    ShowTab(dialog, 3);
    QListWidget* list = dialog->MidiOutPage()->Devices();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(2)->text(), "Lights");
    EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);
    list->setFocus();
    for (int row : {0, 2}) {
        list->setCurrentRow(row);
        QTest::keyClick(list, Qt::Key_Space);
    }
    EXPECT_EQ(list->item(2)->checkState(), Qt::Checked);
    EXPECT_TRUE(dialog->ApplyButton()->isEnabled());
    EXPECT_TRUE(dialog->MidiOutPage()->grab().save(ScreenshotPath("preferences-midi-output-checked.png")));
    messages.clear();
    QTest::mouseClick(dialog->ApplyButton(), Qt::LeftButton);
    // The unlisted device keeps its flag, and is told again.
    EXPECT_EQ(messages, (std::vector<std::string>{"Can't open midi device 5"}));
    EXPECT_EQ(App().Settings().GetString("Settings", "OpenMidiOutDevs"), "000205");
    EXPECT_TRUE(Session().MidiOut().IsOpen(0));
    EXPECT_FALSE(Session().MidiOut().IsOpen(1));
    EXPECT_TRUE(Session().MidiOut().IsOpen(2));
    EXPECT_EQ(Session().MidiOut().Send(2, 0x7F3C90, false), CMidiOutDevices::SendResult::Sent);

    // Unchecked: closed.
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_TRUE(PressOk(dialog));
    EXPECT_EQ(App().Settings().GetString("Settings", "OpenMidiOutDevs"), "0205");
    EXPECT_FALSE(Session().MidiOut().IsOpen(0));
    EXPECT_TRUE(Session().MidiOut().IsOpen(2));
}

}  // namespace

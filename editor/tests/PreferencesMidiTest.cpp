// The preferences' MIDI pages in a running studio, driven with key and
// mouse events: the MIDI input on the server's JACK ports with its bindings
// kept, the named controllers, the MIDI output devices, and apply steps
// that stop at the first failure while OK stores every other page. The
// dialog's other pages are tested in PreferencesDialogTest.cpp.
#include "JackMidiSender.h"
#include "JackTestSupport.h"
#include "PreferencesTestSupport.h"
#include "core/SessionTestSupport.h"

#include "core/prefs/MidiOutChoice.h"
#include "core/prefs/PreferenceEdits.h"
#include "core/session/SongSession.h"
#include "ui/dialogs/AddControllerDialog.h"
#include "ui/prefs/PrefMidiOutPage.h"
#include "ui/prefs/PrefMidiPage.h"
#include "ui/prefs/PrefWavetablePage.h"
#include "ui/prefs/PreferencesDialog.h"

#include <hostmachine/HostMachine.h>
#include <midi/MidiInput.h>

#include <platform/FakeMidi.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <rtmidi/RtMidi.h>

namespace {

TEST_F(PreferencesTest, TheMidiInputPageOpensAJackPortAndKeepsTheBindingsOfTheOpenOne)
{
    if (!NeedJack())
        GTEST_SKIP() << "no JACK server answers";
    // Other test processes make and remove MIDI ports while ours opens.
    jacktest::MidiPortsLock portsLock;
    // The sender's client and port names carry the process id, so the port searched for in the
    // device list is this process's own and no other test run's.
    jacktest::JackMidiSender knobs("QuomPrefsTest-" + Pid(), "knobs");
    std::string error;
    // The input is opened on the JACK backend before the dialog exists, so the page lists the
    // server's JACK MIDI ports; on failure the factory fills error, which the next assertion
    // prints.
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
    // EntryOf gives the combo index of the port; it must be at least 1 because index 0 is the
    // "None" entry.
    int entry = EntryOf(devices, port);
    ASSERT_GE(entry, 1) << "the server's JACK MIDI ports are listed";
    // None is chosen: "None" before the ports.
    EXPECT_EQ(devices->currentIndex(), 0);
    EXPECT_EQ(devices->itemText(0), "None");
    ChooseWithKeys(devices, entry);
    // Apply, not OK, so the dialog stays open for the binding made below and for the OK that
    // follows it.
    QTest::mouseClick(dialog->ApplyButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog->MidiPage()->grab().save(ScreenshotPath("preferences-midi-input-jack.png")));
    ASSERT_TRUE(midi->IsOpen()) << midi->LastError();
    EXPECT_NE(midi->OpenDeviceName().find(port), std::string::npos);
    // The stored device index is the combo entry less one, as "None" takes entry 0: a port at
    // entry 1 is stored as 0.
    EXPECT_EQ(App().Settings().GetInt("Settings", "MidiInputDevice", -1), entry - 1);

    // Bound before the next Apply, moving its parameter after it.
    ASSERT_TRUE(midi->BindController({3, 21, "Knob"}, probe, ParameterGroupGlobal, 0, 1));
    // OK reapplies the input page; the single binding counted next shows that this pass kept the
    // binding made on the open input.
    EXPECT_TRUE(PressOk(dialog));
    ASSERT_EQ(midi->GetBindings(3, 21).size(), 1u);
    // A MIDI control change on channel 3 for controller 21, the channel and number bound above.
    const unsigned char controller[] = {0xB3, 21, 127};
    // The message is sent again on every poll, because the JACK connection to the studio's port
    // may not carry the first one.
    EXPECT_TRUE(WaitForJack([&] {
        knobs.sendMessage(controller, 3);
        return probe->GetParameterValue(ParameterGroupGlobal, 0, 1) == 0xFE;
    }));
    // The parameter value must also reach the running probe machine, which reports it as its
    // level.
    EXPECT_TRUE(WaitFor([] { return ProbeOf("Test Probe").level == 0xFE; }));
    // Closed here so the JACK client does not outlive the test's sender and lock.
    midi->Close();
}

// Starts the studio with three stored controllers under a count of five, and a fake MIDI input
// with the ports "Keys" and "Knobs".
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
        // The controllers are loaded from the settings given to the constructor before any dialog
        // is opened, so the page starts from them.
        Session().MidiControllers().Load(App().Settings());
        auto device = std::make_unique<platform::FakeMidiIn>(std::vector<std::string>{"Keys", "Knobs"});
        // The raw pointer is kept so tests can deliver messages and force open failures after the
        // device itself is moved into the session.
        fake = device.get();
        Session().OpenMidiInput(std::move(device));
    }
    std::vector<std::string> Rows(CPreferences* dialog)
    {
        std::vector<std::string> rows;
        QTreeWidget* list = dialog->MidiPage()->Controllers();
        // Each row is read as its three columns joined by spaces, such as "Cutoff 2 74".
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
        // F2 starts the in-place edit; the editor is then found as the visible QLineEdit among the
        // tree's children.
        QTest::keyClick(list, Qt::Key_F2);
        QLineEdit* editor = nullptr;
        for (QLineEdit* line : list->findChildren<QLineEdit*>())
            if (line->isVisible())
                editor = line;
        // A failing ASSERT here ends only this helper, not the test that called it.
        ASSERT_TRUE(editor);
        // Select-all and Delete clear the old name, so the typed text replaces it rather than
        // joining it.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, name);
        QTest::keyClick(editor, Qt::Key_Return);
        // Lets the committed edit, and any re-sort it causes, take effect before the caller reads
        // the rows.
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
    // "pan" falls between "Cutoff" and "Volume", so the sort ignores case; by plain byte order it
    // would come last.
    EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"Cutoff 2 74", "pan 1 10", "Volume 0 7"}));

    // A name with a comma, then an empty name, are both refused: the rows stay as they were and
    // Apply stays disabled.
    Rename(dialog, 1, "Pan,L");
    Rename(dialog, 1, "");
    EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"Cutoff 2 74", "pan 1 10", "Volume 0 7"}));
    EXPECT_FALSE(dialog->ApplyButton()->isEnabled());
    // Row 2 is "Volume"; renamed to "Amp" it moves to the top, keeping its channel 0 and number 7.
    Rename(dialog, 2, "Amp");
    EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"Amp 0 7", "Cutoff 2 74", "pan 1 10"}));
    EXPECT_TRUE(dialog->ApplyButton()->isEnabled());

    // After the rename row 1 is "Cutoff", so that is the one removed.
    list->setCurrentItem(list->topLevelItem(1));
    QTest::mouseClick(dialog->MidiPage()->RemoveButton(), Qt::LeftButton);
    EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"Amp 0 7", "pan 1 10"}));

    // Add learns a controller; a name with a comma is not taken.
    ASSERT_TRUE(Session().MidiInput()->Open(1));
    QTest::mouseClick(dialog->MidiPage()->AddButton(), Qt::LeftButton);
    CAddControllerDlg* learn = dialog->MidiPage()->AddDialog();
    ASSERT_TRUE(learn && learn->isVisible());
    EXPECT_TRUE(WaitFor([&] {
        // A control change on channel 4 for controller 71, delivered on every poll until the
        // dialog reports a controller received; it becomes "Reso 4 71" below.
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
    // Only three keys are written after the new count; the default coming back shows that no
    // fourth key exists.
    EXPECT_EQ(App().Settings().GetString("Settings", "MidiController3", "gone"), "gone");
}

// OK applies only the pages that were shown: here the first one. The
// others, never filled, leave the controllers, the wave directories, the
// MIDI input and the output devices as they are.
TEST_F(ControllerPreferencesTest, OkAppliesOnlyThePagesThatWereShown)
{
    // The wave directories are stored first, so any write from the unshown page would show as a
    // difference below.
    Session().WaveDirectories().SetPaths({"/stored"});
    ASSERT_TRUE(Session().WaveDirectories().Save(App().Settings()));
    ASSERT_TRUE(Session().MidiInput()->Open(1));
    CPreferences* dialog = Open();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(PressOk(dialog));
    // Only the first page, Wave Output, was shown, so only the audio driver is written.
    EXPECT_EQ(App().Settings().GetString("Settings", "AudioDriver"), "Silent");
    EXPECT_EQ(Session().MidiControllers().Entries().size(), 5u);
    EXPECT_EQ(App().Settings().GetInt("Settings", "numMidiControllers", 0), 5);
    EXPECT_EQ(Session().WaveDirectories().Paths(), std::vector<std::string>{"/stored"});
    EXPECT_EQ(App().Settings().GetString("Settings", "WaveDir0"), "/stored");
    EXPECT_TRUE(Session().MidiInput()->IsOpen());
    // The default coming back shows that the output devices key was never written.
    EXPECT_EQ(App().Settings().GetString("Settings", "OpenMidiOutDevs", "none"), "none");
}

// A MIDI input that does not open traps no one: it is told and the stored
// choice stays, while OK closes the sheet and stores the controllers and
// every other page. "None" then closes the input and stores none.
TEST_F(ControllerPreferencesTest, AMidiInputThatFailsIsToldAndOkStillStoresEveryOtherPage)
{
    // "Keys", port 0, is the stored choice that the failed open must leave in place.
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
    // Entry 2 is "Knobs": the list is "None", "Keys", "Knobs".
    ChooseWithKeys(devices, 2);
    EXPECT_EQ(devices->currentText(), "Knobs");
    // Row 2 is "Volume", so after OK three controllers are stored, beginning with "Amp,0,7".
    Rename(dialog, 2, "Amp");
    ShowTab(dialog, 3);
    QListWidget* outputs = dialog->MidiOutPage()->Devices();
    outputs->setFocus();
    outputs->setCurrentRow(1);
    QTest::keyClick(outputs, Qt::Key_Space);
    // Set just before OK, so only the MIDI input's open fails, while the output device checked
    // above still opens.
    fake->failOpen_ = true;

    EXPECT_TRUE(PressOk(dialog));
    const auto& messages = s.studio.prompts.messages;
    EXPECT_TRUE(WaitFor([&] { return !messages.empty(); }));
    // Port 1 in the message is entry 2 less one for "None".
    EXPECT_EQ(messages, std::vector<std::string>{"MidiInput init failed (\"Knobs\"): cannot open MIDI input port 1"});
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
    // Choosing "Knobs" again, now that it opens, gives the later "None" an open input to close.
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
    // "None" is entry 0 and is stored as 0 less one, that is -1, with an empty device name.
    EXPECT_EQ(App().Settings().GetInt("Settings", "MidiInputDevice", 0), -1);
    EXPECT_EQ(App().Settings().GetString("Settings", "MidiInputDeviceName"), "");
    dialog = Open();
    ASSERT_TRUE(dialog);
    ShowTab(dialog, 2);
    EXPECT_EQ(dialog->MidiPage()->DeviceList()->currentText(), "None");
    // Still the single message from the first part: neither this open nor closing the input told
    // anything.
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(PreferencesTest, CheckedOutputDevicesAreOpenedAndThoseThatFailAreTold)
{
    // Stored at a time when the system had a sixth device.
    ASSERT_TRUE(App().Settings().WriteString("Settings", "OpenMidiOutDevs", "05"));
    // The stored string holds two-digit device indices; the 05 names a device the fake system
    // lacks, so loading reports it.
    Session().Preferences().LoadMidiOutDevices();
    auto& messages = s.studio.prompts.messages;
    EXPECT_TRUE(WaitFor([&] { return !messages.empty(); }));
    EXPECT_EQ(messages, (std::vector<std::string>{"Can't open midi device 5: cannot open MIDI output port 5"}));
    CPreferences* dialog = Open();
    ASSERT_TRUE(dialog);
    ShowTab(dialog, 3);
    QListWidget* list = dialog->MidiOutPage()->Devices();
    // Three devices are listed, so index 5 has no row and cannot be unchecked here.
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(2)->text(), "Lights");
    EXPECT_EQ(list->item(0)->checkState(), Qt::Unchecked);
    list->setFocus();
    // Space toggles the check of the current row, here turning on rows 0 and 2.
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
    EXPECT_EQ(messages, (std::vector<std::string>{"Can't open midi device 5: cannot open MIDI output port 5"}));
    // The checked rows 0 and 2 are written as 00 and 02, and the unlisted 05 keeps its place at
    // the end.
    EXPECT_EQ(App().Settings().GetString("Settings", "OpenMidiOutDevs"), "000205");
    EXPECT_TRUE(Session().MidiOut().IsOpen(0));
    EXPECT_FALSE(Session().MidiOut().IsOpen(1));
    EXPECT_TRUE(Session().MidiOut().IsOpen(2));
    // The opened device 2 accepts a message.
    EXPECT_EQ(Session().MidiOut().Send(2, 0x7F3C90, false), CMidiOutDevices::SendResult::Sent);

    // Unchecked: closed.
    list->setCurrentRow(0);
    // Row 0 is unchecked again, so OK closes device 0 and drops 00 from the stored string.
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_TRUE(PressOk(dialog));
    EXPECT_EQ(App().Settings().GetString("Settings", "OpenMidiOutDevs"), "0205");
    EXPECT_FALSE(Session().MidiOut().IsOpen(0));
    EXPECT_TRUE(Session().MidiOut().IsOpen(2));
}

}  // namespace

// The machine dialogs shown and driven in a running studio: New machine
// makes a tracker and an effect, Attributes applies once (and not at all
// without the song lock), Rename replaces the selected name, Select Machine
// chooses by Enter, and Add Controller learns a controller sent from a JACK
// MIDI port.
#include "DialogTestSupport.h"
#include "JackMidiSender.h"
#include "JackTestSupport.h"
#include "core/SessionTestSupport.h"

#include "core/edits/MachineEdits.h"
#include "core/session/SongSession.h"
#include "ui/dialogs/AddControllerDialog.h"
#include "ui/dialogs/AttributesDialog.h"
#include "ui/ElidedLabel.h"
#include "ui/dialogs/NewMachineDialog.h"
#include "ui/dialogs/RenameDialog.h"
#include "ui/dialogs/SelectMachineDialog.h"

#include <hostmachine/HostMachine.h>
#include <midi/MidiInput.h>
#include <song/Song.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <RtMidi.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

// Clicks the centre of the item's visual rectangle in the viewport, so the selection goes through
// the tree's own mouse handling and fires its signals as a user's click would. A null item records
// a fatal failure that returns from this helper only; the calling test carries on.
void ClickItem(QTreeWidget* tree, QTreeWidgetItem* item)
{
    ASSERT_TRUE(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

// Replaces the whole text the way a user does: focus, select all, Backspace, then one key click
// per character. Validators and change handlers see every keystroke, so text they reject never
// appears, and an empty text leaves the edit cleared.
void Retype(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

class MachineDialogsTest : public ::testing::Test {
protected:
    // Each test gets a fresh DialogStudio; a studio that failed to start stops the test before any
    // dialog is made.
    void SetUp() override { ASSERT_TRUE(s.started); }
    // The main frame, used as the parent of every dialog under test.
    QWidget* Frame() { return reinterpret_cast<QWidget*>(s.studio.app->MainFrame()); }
    DialogStudio s;
};

TEST_F(MachineDialogsTest, NewMachineMakesATrackerAndAnEffect)
{
    // An existing machine named effect is why the Test Effect case expects Effect2 and not the
    // type's short name.
    ASSERT_TRUE(s.Add("Test Probe", "effect"));
    // proposed is null when the dialog should propose the type's short name unchanged; author is
    // the full text, and the third author is long enough to need eliding.
    struct Case {
        const char* type;
        const char* category;
        const char* proposed;
        const char* realName;
        const char* author;
    } cases[] = {
        {"Vantrel Tracker", "Generators", nullptr, "Vantrel Tracker", "The Quom developers"},
        {"Test Effect", "Effects", "Effect2", "Test Effect", "Quom tests"},
        {"Test Heavy", "Generators", nullptr, "Test Heavy",
         "The Quom test suite, whose heavy machine spends a long time on every sample it renders"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // A new dialog for each case, so no selection or typed name carries over and OK starts
        // disabled.
        CNewMachineDlg dialog(s.Session(), Frame());
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_FALSE(dialog.OkButton()->isEnabled());
        // The width before any author is shown, used below to check that a long author does not
        // widen the dialog.
        const int width = dialog.width();

        // A category proposes nothing, and a name alone enables nothing.
        QTreeWidgetItem* category = dialog.Tree()->findItems(c.category, Qt::MatchExactly).value(0);
        ClickItem(dialog.Tree(), category);
        EXPECT_TRUE(dialog.NameEdit()->text().isEmpty());
        Retype(dialog.NameEdit(), "Typed");
        EXPECT_FALSE(dialog.OkButton()->isEnabled());

        ClickItem(dialog.Tree(), dialog.TypeItem(c.type));
        const CMachineType* type = s.Session().MachineTypes().FindMachineType(c.type);
        ASSERT_TRUE(type);
        // The expected name: the case's own proposal, or the short name from the type's
        // description when the case gives none.
        std::string proposed = c.proposed ? c.proposed : type->desc->shortName;
        EXPECT_EQ(dialog.NameEdit()->text().toStdString(), proposed);
        EXPECT_EQ(dialog.RealName()->text().toStdString(), c.realName);
        EXPECT_EQ(dialog.Author()->FullText().toStdString(), c.author);
        EXPECT_EQ(dialog.Author()->toolTip().toStdString(), c.author);
        // A long author ends in an ellipsis; the dialog keeps its width.
        QApplication::processEvents();
        EXPECT_EQ(dialog.width(), width);
        const QString shown = dialog.Author()->text();
        // Only an elided text must end in the ellipsis character U+2026; a short author is shown
        // whole and skips this check.
        if (shown != dialog.Author()->FullText()) {
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        }
        // Elided or not, the shown text fits inside the label.
        EXPECT_LE(dialog.Author()->fontMetrics().horizontalAdvance(shown), dialog.Author()->width());
        if (std::string(c.type) == "Test Heavy") {
            EXPECT_TRUE(dialog.grab().save(ScreenshotPath("new-machine-long-author.png")));
        }
        EXPECT_TRUE(dialog.OkButton()->isEnabled());
        // An empty name disables OK again.
        Retype(dialog.NameEdit(), "");
        EXPECT_FALSE(dialog.OkButton()->isEnabled());
        // The proposed name is typed back, so the name in the choice below is the same one checked
        // above.
        QTest::keyClicks(dialog.NameEdit(), QString::fromStdString(proposed));

        QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        std::optional<NewMachineChoice> choice = dialog.Choice();
        ASSERT_TRUE(choice);
        EXPECT_EQ(choice->type, type);
        EXPECT_EQ(choice->name, proposed);
        // The dialog only returns a choice; the machine is made here through the session's edits,
        // and the song must then find it under the proposed name.
        CHostMachine* made = s.Session().Machines().AddMachine(*choice->type, choice->name, 0.1f, 0.2f);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->GetMachineType().name, c.type);
        EXPECT_EQ(s.Session().Song().FindMachine(proposed), made);
    }
}

TEST_F(MachineDialogsTest, NewMachineCancelledGivesNothing)
{
    CNewMachineDlg dialog(s.Session(), Frame());
    dialog.show();
    ClickItem(dialog.Tree(), dialog.TypeItem("Test Probe"));
    EXPECT_EQ(dialog.NameEdit()->text(), "Probe");
    // Escape rejects the dialog, and Choice then has no value although a type was selected and a
    // name proposed.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(dialog.Choice());
}

TEST_F(MachineDialogsTest, AttributesSetKeepsTheRangeAndOkAppliesOnce)
{
    CHostMachine* probe = s.Add("Test Probe", "P");
    // The counters are kept per type name, so the count is read before the dialog rather than
    // assumed to be zero.
    int applied = ProbeOf("Test Probe").applyCount;
    CAttributesDlg dialog(s.Session(), probe, Frame());
    dialog.show();
    QTreeWidget* list = dialog.List();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "Gain");
    EXPECT_EQ(list->topLevelItem(0)->text(1), "50");
    EXPECT_EQ(list->topLevelItem(1)->text(3), "3");
    // The first row is selected and its value is in the edit.
    EXPECT_TRUE(list->topLevelItem(0)->isSelected());
    EXPECT_EQ(dialog.ValueEdit()->text(), "50");

    // shown is what the row's value column reads after Set; on row 1, 9 falls back to 0, the same
    // way 150 falls back to the default on row 0.
    struct Step {
        int row;
        const char* typed;
        const char* shown;
    } steps[] = {
        {0, "75", "75"},
        {0, "150", "50"},  // above the max: the default, not the max
        {0, "99999999999999", "50"},
        {0, "a8-", "8"},   // only digits can be typed
        {1, "9", "0"},
        {1, "2", "2"},
    };
    // The row chosen by the previous step; it starts at 0 because the first row is selected when
    // the dialog opens, so the edit-refill check runs only when the row changes.
    int row = 0;
    for (const Step& step : steps) {
        ClickItem(list, list->topLevelItem(step.row));
        // Choosing another row puts its value into the edit.
        if (step.row != row) {
            EXPECT_EQ(dialog.ValueEdit()->text(), list->topLevelItem(step.row)->text(1));
        }
        row = step.row;
        Retype(dialog.ValueEdit(), step.typed);
        // Set writes the edit's value into the list row only; the plug-in is not touched until OK.
        QTest::mouseClick(dialog.SetButton(), Qt::LeftButton);
        EXPECT_EQ(list->topLevelItem(step.row)->text(1), step.shown) << step.typed;
    }
    // Nothing reached the plug-in before OK.
    EXPECT_EQ(ProbeOf("Test Probe").applyCount, applied);
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // One apply for all the steps: gain gets 8, the last value set on row 0, and attribute 1 gets
    // 2.
    EXPECT_EQ(ProbeOf("Test Probe").applyCount, applied + 1);
    EXPECT_EQ(ProbeOf("Test Probe").gain, 8);
    EXPECT_EQ(probe->GetPlugin()->attributeValues[1], 2);

    // Without attributes the list is empty, and OK still applies once.
    CHostMachine* bare = s.Add("Test Bare", "B");
    int bareApplied = ProbeOf("Test Bare").applyCount;
    // The same dialog for a type with no attributes.
    CAttributesDlg empty(s.Session(), bare, Frame());
    empty.show();
    EXPECT_EQ(empty.List()->topLevelItemCount(), 0);
    QTest::mouseClick(empty.OkButton(), Qt::LeftButton);
    EXPECT_EQ(ProbeOf("Test Bare").applyCount, bareApplied + 1);
}

TEST_F(MachineDialogsTest, AttributesWithoutTheSongLockStoreNothingAndStayOpen)
{
    CHostMachine* probe = s.Add("Test Probe", "P");
    int applied = ProbeOf("Test Probe").applyCount;
    CAttributesDlg dialog(s.Session(), probe, Frame());
    dialog.show();
    // The value is set in the list before the lock is taken, so only OK's apply meets the held
    // lock.
    Retype(dialog.ValueEdit(), "20");
    QTest::mouseClick(dialog.SetButton(), Qt::LeftButton);

    // Another thread holds the song lock until the editor has given up.
    std::mutex guard;
    std::condition_variable changed;
    bool held = false;
    bool release = false;
    // Takes the song lock, publishes the result in held under guard and wakes the main thread,
    // then waits for release before unlocking, so the lock stays held across the OK click.
    std::thread holder([&] {
        bool locked = s.Session().Song().Lock();
        std::unique_lock hold(guard);
        held = locked;
        changed.notify_all();
        changed.wait(hold, [&] { return release; });
        if (locked)
            s.Session().Song().Unlock();
    });
    {
        std::unique_lock hold(guard);
        // OK is clicked only once the other thread holds the song lock.
        changed.wait(hold, [&] { return held; });
    }
    // This OK has to give up on the lock; the release that follows lets the holder unlock, and the
    // join makes the checks below run on a free lock.
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    {
        std::lock_guard hold(guard);
        release = true;
        changed.notify_all();
    }
    holder.join();
    // The dialog stays open, the plug-in saw no apply, and attribute 0 keeps its 50 despite the 20
    // set in the list.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(ProbeOf("Test Probe").applyCount, applied);
    EXPECT_EQ(probe->GetPlugin()->attributeValues[0], 50);
    // WaitFor polls until the timeout message has reached the prompts.
    EXPECT_TRUE(WaitFor([&] {
        auto& m = s.studio.prompts.messages;
        return std::find(m.begin(), m.end(), "Mutex lock timeout in editor thread") != m.end();
    }));

    // With the lock free again, OK applies what was set.
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(ProbeOf("Test Probe").applyCount, applied + 1);
    EXPECT_EQ(ProbeOf("Test Probe").gain, 20);
}

TEST_F(MachineDialogsTest, RenameReplacesTheSelectedNameAndBadNamesAreRefused)
{
    CHostMachine* a = s.Add("Test Probe", "Osc");
    ASSERT_TRUE(s.Add("Test Effect", "Filter"));
    CRenameDlg dialog("Rename machine", Frame());
    // SetName shows the name selected with focus in the edit, so the typing below replaces it
    // instead of appending.
    dialog.SetName(a->GetName());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), "Rename machine");
    EXPECT_EQ(dialog.NameEdit()->selectedText(), "Osc");
    EXPECT_TRUE(dialog.NameEdit()->hasFocus());
    QTest::keyClicks(dialog.NameEdit(), "Lead");
    QTest::keyClick(dialog.NameEdit(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Name(), "Lead");
    // The dialog only reports the name; RenameMachine is what changes the machine.
    EXPECT_TRUE(s.Session().Machines().RenameMachine(a, dialog.Name()));
    EXPECT_EQ(a->GetName(), "Lead");

    // What the machine view does with the dialog's answer.
    for (const char* bad : {"", "Filter", "filter", "Master"}) {
        // Cleared so each bad name is checked against its own message only.
        s.studio.prompts.messages.clear();
        CRenameDlg again("Rename machine", Frame());
        again.SetName(a->GetName());
        again.show();
        Retype(again.NameEdit(), bad);
        QTest::keyClick(again.NameEdit(), Qt::Key_Return);
        ASSERT_EQ(again.result(), QDialog::Accepted);
        EXPECT_FALSE(s.Session().Machines().RenameMachine(a, again.Name())) << bad;
        EXPECT_TRUE(WaitFor([&] { return !s.studio.prompts.messages.empty(); })) << bad;
        EXPECT_EQ(s.studio.prompts.messages, (std::vector<std::string>{"Invalid name"})) << bad;
        EXPECT_EQ(a->GetName(), "Lead");
    }
}

TEST_F(MachineDialogsTest, SelectMachineChoosesByEnterAndRemembersTheChoice)
{
    for (const char* name : {"b", "Alpha", "zed", "alpha2"})
        ASSERT_TRUE(s.Add("Test Probe", name));
    // Passed by reference: the dialog reads it to pick the current row and writes the accepted
    // machine's name into it; with ALP, row 0, Alpha, is current.
    std::string lastChosen = "ALP";
    {
        CSelectMachineDlg dialog(s.Session().Song(), lastChosen, Frame());
        dialog.show();
        QListWidget* list = dialog.List();
        std::vector<std::string> shown;
        for (int i = 0; i < list->count(); ++i)
            shown.push_back(list->item(i)->text().toStdString());
        // Sorted without regard to case, and the master is listed among the others.
        EXPECT_EQ(shown, (std::vector<std::string>{"Alpha", "alpha2", "b", "Master", "zed"}));
        EXPECT_EQ(list->currentRow(), 0);
        list->setFocus();
        // Down moves from Alpha to alpha2, and Return accepts that row.
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.Result(), s.Session().Song().FindMachine("alpha2"));
    }
    // The accepted name is written back once the dialog is done.
    EXPECT_EQ(lastChosen, "alpha2");

    CSelectMachineDlg dialog(s.Session().Song(), lastChosen, Frame());
    dialog.show();
    QListWidget* list = dialog.List();
    // Reopened with alpha2 remembered, row 1 is current.
    EXPECT_EQ(list->currentRow(), 1);
    // Taking the selection away: Enter then keeps the dialog open.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, list->visualItemRect(list->item(1)).center());
    ASSERT_TRUE(list->selectedItems().isEmpty());
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.Result(), nullptr);
    // Escape rejects the dialog, and lastChosen keeps the earlier choice.
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(lastChosen, "alpha2");
}

TEST_F(MachineDialogsTest, AddControllerWithoutAnOpenInputOnlyCancels)
{
    // Precondition: the session has no MIDI input, or one that is not open.
    ASSERT_FALSE(s.Session().MidiInput() && s.Session().MidiInput()->IsOpen());
    CAddControllerDlg dialog(s.Session(), Frame());
    dialog.show();
    QTest::keyClicks(dialog.NameEdit(), "Knob");
    // With no input no controller can arrive, so OK stays disabled even with a name, and Return
    // does not accept.
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    QTest::keyClick(dialog.NameEdit(), Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(MachineDialogsTest, AddControllerLearnsAControllerSentFromAJackPort)
{
    // With no JACK server the test is skipped, unless QUOM_JACK_RUNNING says one should be there;
    // then it fails.
    if (!JackAnswers()) {
        if (std::getenv("QUOM_JACK_RUNNING"))
            FAIL() << "QUOM_JACK_RUNNING is set but no JACK server answers";
        GTEST_SKIP() << "no JACK server answers";
    }
    // Other test processes make and remove MIDI ports while ours opens.
    jacktest::MidiPortsLock portsLock;
    // The process id makes the client names unique among test processes running at the same time.
    std::string pid = std::to_string(getpid());
    jacktest::JackMidiSender knobs("QuomLearnTest-" + pid, "knobs");
    // The studio's input on JACK, connected to the test's port.
    std::string error;
    // The studio's own input on the JACK backend; error is filled when none can be made and is
    // printed by the assertion below.
    s.Session().OpenMidiInput(platform::CreateMidiIn(platform::MidiBackend::Jack, "QuomStudio-" + pid, error));
    CMidiInput* midi = s.Session().MidiInput();
    ASSERT_TRUE(midi) << error;
    std::vector<std::string> ports = midi->DeviceNames();
    // The sender's port is the one whose device name contains the client:port pair
    // QuomLearnTest-<pid>:knobs.
    auto port = std::find_if(ports.begin(), ports.end(), [&](const std::string& name) {
        return name.find("QuomLearnTest-" + pid + ":knobs") != std::string::npos;
    });
    ASSERT_NE(port, ports.end());
    ASSERT_TRUE(midi->OpenByName(*port)) << midi->LastError();

    CAddControllerDlg dialog(s.Session(), Frame());
    dialog.show();
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    // Sent until it arrives: the ports connect on the server's time.
    const unsigned char controller[] = {0xB3, 21, 99};
    // Each try sends the message again and stops once the dialog has a controller, since messages
    // sent before the ports are connected are lost.
    EXPECT_TRUE(WaitForJack([&] {
        knobs.sendMessage(controller, 3);
        return dialog.ControllerReceived();
    }));
    EXPECT_EQ(dialog.ChannelText()->text(), "3");
    EXPECT_EQ(dialog.ControllerText()->text(), "21");
    EXPECT_EQ(dialog.ValueText()->text(), "99");
    // The numbers show, but OK waits for a name.
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    QTest::keyClicks(dialog.NameEdit(), "Knob");
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The binding carries the typed name with the learned channel and controller.
    MidiControllerBinding learned = dialog.Result();
    EXPECT_EQ(learned.name, "Knob");
    EXPECT_EQ(learned.channel, 3);
    EXPECT_EQ(learned.controller, 21);
    // The input is closed before the sender and the studio are destroyed.
    midi->Close();
}

}  // namespace

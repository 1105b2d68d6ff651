// The sequence window in the running studio under the offscreen platform,
// driven with real key and mouse events: the track commands with their
// dialog and question, the main window's chords, the Step box, the list and
// help; a screenshot checked pixel by pixel; and a song made only through
// the editor that saves, loads in a fresh studio and plays the same.
#include "MenuTestSupport.h"
#include "TestApp.h"

#include "core/SessionTestSupport.h"
#include "core/edits/MachineEdits.h"
#include "core/edits/PatternEdits.h"
#include "core/edits/SequenceEdits.h"
#include "core/session/SongSession.h"
#include "ui/CommandIds.h"
#include "ui/MainFrame.h"
#include "ui/SongFrame.h"
#include "ui/dialogs/SelectMachineDialog.h"
#include "ui/pattern/NewPatternDialog.h"
#include "ui/pattern/PatternEditorView.h"
#include "ui/pattern/PatternFrame.h"
#include "ui/sequence/SeqEditorView.h"
#include "ui/sequence/SeqFrame.h"

#include <hostmachine/HostMachine.h>
#include <player/Player.h>
#include <registry/MachineTypeRegistry.h>
#include <song/Song.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace sg = seqgrid;
namespace pg = patterngrid;

// The studio with its sequence window active and the editor focused.
struct SequenceStudio {
    TestStudio studio{{}, EDITOR_TEST_PROGRAM};
    CMainFrame* frame = nullptr;
    CSeqFrame* sequence = nullptr;
    CSeqEditorView* view = nullptr;

    bool Start()
    {
        if (!studio.Start())
            return false;
        frame = studio.app->MainFrame();
        frame->resize(1024, 700);
        frame->activateWindow();
        sequence = dynamic_cast<CSeqFrame*>(frame->Window(SongWindow::Sequence)->widget());
        if (!sequence)
            return false;
        view = sequence->EditorView();
        ShowSequence();
        return true;
    }
    void ShowSequence()
    {
        frame->Action(cmd::ViewSequence)->trigger();
        view->setFocus();
        QApplication::processEvents();
    }
    void Close()
    {
        studio.prompts.saveAnswers = {SaveAnswer::No};
        if (frame) {
            EXPECT_TRUE(frame->close());
        }
        frame = nullptr;
    }

    CSongSession& Session() { return studio.app->Session(); }
    CSong& Song() { return Session().Song(); }
    CSeqEditor& Editor() { return sequence->Editor(); }
    CHostMachine* AddMachine(const std::string& type, const std::string& name)
    {
        const CMachineType* found = Session().MachineTypes().FindMachineType(type);
        CHostMachine* machine = found ? Session().Machines().AddMachine(*found, name, 0, 0) : nullptr;
        if (machine)
            Session().Machines().Connect(machine, Song().Machines().front(), ConnectionPanCentre);
        return machine;
    }

    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(view, key, modifiers); }
    void Type(const char* text) { QTest::keyClicks(view, text); }
    QPoint Cell(int column, int row) const { return {sg::ColumnLineX(column) + 10, sg::RowY(row) + 6}; }
    void Click(QPoint at) { QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at); }
    // Ctrl+Return, then the machine chosen in the Select Machine dialog.
    bool NewTrack(const std::string& machine)
    {
        Key(Qt::Key_Return, Qt::ControlModifier);
        CSelectMachineDlg* dialog = sequence->SelectMachineDialog();
        if (!dialog || dialog->windowTitle() != "Select Machine")
            return false;
        QListWidget* list = dialog->List();
        QList<QListWidgetItem*> found = list->findItems(QString::fromStdString(machine), Qt::MatchExactly);
        if (found.isEmpty())
            return false;
        list->setCurrentItem(found.front());
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Return);
        return sequence->SelectMachineDialog() == nullptr && view->hasFocus();
    }
    // Alt+S, then a Step chosen in the open list.
    void ChooseStep(const char* text)
    {
        Key(Qt::Key_S, Qt::AltModifier);
        QComboBox* box = sequence->StepBox();
        ASSERT_TRUE(box->view()->isVisible());
        box->view()->setCurrentIndex(box->model()->index(box->findText(text), 0));
        QTest::keyClick(box->view(), Qt::Key_Return);
        ASSERT_TRUE(TestStudio::RunUntil([&] { return !box->view()->isVisible(); }));
    }
    std::string Events(int track)
    {
        const CSeqTrack* t = Editor().Track(track);
        std::string text;
        for (int p = 0; t && p < t->GetEventCount(); ++p) {
            const SeqEvent& event = t->Events()[static_cast<size_t>(p)];
            if (!event.IsEmpty())
                text += (text.empty() ? "" : " ") + std::to_string(p) + ":" + event.name;
        }
        return text;
    }
    std::vector<int> Loop() { return {Song().loopStart.load(), Song().loopEnd.load(), Song().songEnd.load()}; }
};

class SequenceWindowTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(s.Start()); }
    void TearDown() override { s.Close(); }

    SequenceStudio s;
};

TEST_F(SequenceWindowTest, TrackCommandsChordsAndTheStepBoxReachTheEditor)
{
    CHostMachine* lead = s.AddMachine("Test Probe", "Lead");
    ASSERT_NE(lead, nullptr);
    ASSERT_NE(s.Session().Patterns().NewPattern(lead, "00", 4), nullptr);
    ASSERT_NE(s.Session().Patterns().NewPattern(lead, "01", 4), nullptr);
    ICommandTarget* sequenceView = s.sequence;
    EXPECT_EQ(s.studio.app->Commands().ActiveView(), sequenceView);

    // No track yet: keys do nothing; Ctrl+Return adds one.
    s.Type("0");
    EXPECT_TRUE(s.Song().Tracks().empty());
    ASSERT_TRUE(s.NewTrack("Lead"));
    ASSERT_EQ(s.Song().Tracks().size(), 1u);
    EXPECT_EQ(s.sequence->PatternList()->count(), 4);
    EXPECT_EQ(s.sequence->PatternList()->item(2)->text(), "0. 00");
    EXPECT_EQ(s.sequence->StatusPane(1)->text(), "Lead");

    // Keys and characters; Shift+Del and Shift+Ins are the clipboard's
    // chords and never reach the editor as Delete and Insert.
    s.Type("0-1");
    EXPECT_EQ(s.Events(0), "0:00 16:<mute> 32:01");
    EXPECT_EQ(s.sequence->StatusPane(0)->text(), "Row 48");
    s.Key(Qt::Key_PageUp);
    s.Key(Qt::Key_Delete, Qt::ShiftModifier);
    s.Key(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(s.Events(0), "0:00 16:<mute> 32:01");
    s.Key(Qt::Key_Delete);
    EXPECT_EQ(s.Events(0), "0:<mute> 16:01");
    s.Key(Qt::Key_Insert);
    EXPECT_EQ(s.Events(0), "16:<mute> 32:01");

    // The list: Ctrl+Down chooses; a click on an item only gives the
    // keyboard back, and Space places the choice.
    s.Key(Qt::Key_Down, Qt::ControlModifier);
    QListWidget* list = s.sequence->PatternList();
    EXPECT_EQ(list->currentRow(), 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(3)).center());
    EXPECT_TRUE(s.view->hasFocus());
    EXPECT_EQ(list->currentRow(), 1);
    s.Key(Qt::Key_Space);
    EXPECT_EQ(s.Events(0), "0:<break> 16:<mute> 32:01");

    // Alt+S opens the Step box; a Step chosen there gives the keyboard back.
    s.ChooseStep("8");
    EXPECT_EQ(s.Editor().Step(), 8);
    EXPECT_EQ(s.sequence->StepBox()->currentText(), "8");
    EXPECT_TRUE(s.view->hasFocus());
    EXPECT_EQ(s.Editor().CursorPosition(), 0);
    s.Key(Qt::Key_Down);
    s.Type("1");
    EXPECT_EQ(s.Events(0), "0:<break> 8:01 16:<mute> 32:01");

    // Mouse: a cell takes the cursor, the position column the play position.
    s.Click(s.Cell(0, 4));
    EXPECT_EQ(s.Editor().CursorPosition(), 32);
    s.Click({20, sg::RowY(1) + 3});
    EXPECT_EQ(s.Song().position.load(), 8);

    // F1: the window's help page.
    s.Key(Qt::Key_F1);
    ASSERT_FALSE(s.studio.pagesOpened.empty());
    EXPECT_TRUE(QString::fromStdString(s.studio.pagesOpened.back()).endsWith("/Help/SequenceEditor.html"));

    // Ctrl+Del asks; No keeps the track, Yes deletes it.
    s.Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(s.studio.prompts.questions, std::vector<std::string>{"Delete Track?: sure?"});
    EXPECT_EQ(s.Song().Tracks().size(), 1u);
    s.studio.prompts.yesNoAnswers = {true};
    s.Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_TRUE(s.Song().Tracks().empty());
    EXPECT_EQ(list->count(), 0);

    // The machine of the only track goes, then File New: nothing is left
    // to point into.
    ASSERT_TRUE(s.NewTrack("Lead"));
    ASSERT_TRUE(s.NewTrack("Master"));
    s.Key(Qt::Key_Right);
    ASSERT_EQ(s.Editor().CursorTrack(), 1);
    ASSERT_TRUE(s.Session().Machines().RemoveMachine(lead));
    EXPECT_EQ(s.Editor().CursorTrack(), 0);
    EXPECT_EQ(s.sequence->PatternList()->count(), 2) << "the master's list";
    EXPECT_EQ(s.sequence->StatusPane(1)->text(), "Master");
    s.studio.prompts.saveAnswers = {SaveAnswer::No};
    s.studio.app->OnFileNew();
    EXPECT_TRUE(s.Song().Tracks().empty());
    EXPECT_EQ(list->count(), 0);
    s.Type("-");
    s.Key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_TRUE(s.Song().Tracks().empty());
}

// A song without tracks has no row and no machine to show: the status bar
// stays empty, at the start, after its last track went and after File New
// (Ctrl+N, the save question answered Cancel, then No).
TEST_F(SequenceWindowTest, TheStatusBarOfASongWithoutTracksShowsNoRowAndNoMachine)
{
    auto panes = [&] {
        return std::vector<std::string>{s.sequence->StatusPane(0)->text().toStdString(),
                                        s.sequence->StatusPane(1)->text().toStdString()};
    };
    const std::vector<std::string> empty{"", ""};
    ASSERT_TRUE(s.Song().Tracks().empty());
    EXPECT_EQ(panes(), empty);

    ASSERT_NE(s.AddMachine("Test Probe", "Lead"), nullptr);
    ASSERT_TRUE(s.NewTrack("Lead"));
    EXPECT_EQ(panes(), (std::vector<std::string>{"Row 0", "Lead"}));
    s.Key(Qt::Key_Down);
    EXPECT_EQ(panes(), (std::vector<std::string>{"Row 16", "Lead"}));
    s.studio.prompts.yesNoAnswers = {true};
    s.Key(Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_TRUE(s.Song().Tracks().empty());
    EXPECT_EQ(panes(), empty);

    // The cursor kept its position.
    ASSERT_TRUE(s.NewTrack("Lead"));
    ASSERT_EQ(panes(), (std::vector<std::string>{"Row 16", "Lead"}));
    s.studio.prompts.saveAnswers = {SaveAnswer::Cancel};
    s.Key(Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(s.studio.prompts.saveQuestions.size(), 1u);
    EXPECT_EQ(s.Song().Tracks().size(), 1u);
    EXPECT_EQ(panes(), (std::vector<std::string>{"Row 16", "Lead"}));
    s.studio.prompts.saveAnswers = {SaveAnswer::No};
    s.Key(Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(s.studio.prompts.saveQuestions.size(), 2u);
    EXPECT_TRUE(s.Song().Tracks().empty());
    EXPECT_EQ(panes(), empty);

    // The window goes on: a new track shows in the panes, and the song plays.
    ASSERT_TRUE(s.NewTrack("Master"));
    EXPECT_EQ(panes(), (std::vector<std::string>{"Row " + std::to_string(s.Editor().CursorPosition()), "Master"}));
    EXPECT_TRUE(StudioGoesOn(*s.studio.app));
}

TEST_F(SequenceWindowTest, ScreenshotOfTracksLoopMarkersCursorAndPlayLine)
{
    const char* machines[][2] = {{"Test Probe", "Lead"}, {"Test Probe", "Bass"}, {"Test Effect", "Echo"}};
    for (const auto& [type, name] : machines) {
        CHostMachine* machine = s.AddMachine(type, name);
        ASSERT_NE(machine, nullptr);
        ASSERT_NE(s.Session().Patterns().NewPattern(machine, "00", 16), nullptr);
        ASSERT_NE(s.Session().Patterns().NewPattern(machine, "01", 16), nullptr);
        ASSERT_TRUE(s.NewTrack(name));
    }
    // Lead: 00 at 0, 01 at 32; Bass: 00 at 16; Echo: thru at 0, mute at 48.
    s.Type("0");
    s.Key(Qt::Key_Down);
    s.Type("1");
    s.Key(Qt::Key_Right);
    s.Click(s.Cell(1, 1));
    s.Type("0");
    s.Click(s.Cell(2, 0));
    s.Type("_");
    s.Click(s.Cell(2, 3));
    s.Type("-");
    ASSERT_EQ(s.Events(0), "0:00 32:01");
    ASSERT_EQ(s.Events(1), "16:00");
    ASSERT_EQ(s.Events(2), "0:<thru> 48:<mute>");
    // Loop 16 to 48, song end 64.
    s.Click(s.Cell(0, 4));
    s.Key(Qt::Key_E, Qt::ControlModifier);
    s.Click(s.Cell(0, 3));
    s.Key(Qt::Key_E, Qt::ControlModifier);
    s.Click(s.Cell(0, 1));
    s.Key(Qt::Key_B, Qt::ControlModifier);
    ASSERT_EQ(s.Loop(), (std::vector<int>{16, 48, 64}));
    // The play position at row 2, the cursor on Bass at row 5.
    s.Click({20, sg::RowY(2) + 4});
    s.Click(s.Cell(1, 5));
    ASSERT_EQ(s.Song().position.load(), 32);
    // The band comes with the timer's news of the play position.
    ASSERT_TRUE(TestStudio::RunUntil([&] { return s.Editor().PlayLineY() == 43; }));

    QImage shot = s.view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(shot.save(ScreenshotPath("quom-sequence-editor.png")));
    ASSERT_GE(shot.width(), sg::ColumnLineX(4));
    ASSERT_GE(shot.height(), sg::RowY(8));
    auto colour = [&](int x, int y) {
        QRgb p = shot.pixel(x, y);
        return pg::Rgb{static_cast<uint8_t>(qRed(p)), static_cast<uint8_t>(qGreen(p)), static_cast<uint8_t>(qBlue(p))};
    };
    auto inverted = [](pg::Rgb c) {
        return pg::Rgb{static_cast<uint8_t>(255 - c.r), static_cast<uint8_t>(255 - c.g), static_cast<uint8_t>(255 - c.b)};
    };
    const pg::Rgb black{0, 0, 0};
    const int right = shot.width() - 2;
    struct Sample {
        int x, y;
        pg::Rgb expected;
        const char* what;
    } samples[] = {
        {2, sg::RowY(0) + 3, pg::BarRow, "position row 0: a bar"},
        {2, sg::RowY(4) + 6, pg::BeatRow, "position row 4: a beat"},
        {2, sg::RowY(5) + 6, pg::Background, "position row 5"},
        {sg::PositionLineX, sg::RowY(6) + 3, black, "the line right of the positions"},
        {sg::ColumnLineX(1), sg::RowY(6) + 3, black, "the line after track 0"},
        {sg::ColumnLineX(3), sg::RowY(6) + 3, black, "the line after track 2"},
        {sg::ColumnLineX(3) + 30, sg::RowY(6) + 3, pg::Background, "no fourth track"},
        {20, sg::HeaderLineY, black, "the header line"},
        {sg::ColumnLineX(1) + 2, sg::RowY(6) + 3, pg::Background, "a cell"},
        // Loop start dotted on the line above row 1, loop end above row 3,
        // the song end solid above row 4.
        {2, 28, black, "the loop start's dot"},
        {3, 28, pg::BarRow, "between the loop start's dots"},
        {sg::ColumnLineX(1) + 3, 28, pg::Background, "between the dots in a track column"},
        {2, 56, black, "the loop end's dot"},
        {3, 56, pg::Background, "between the loop end's dots"},
        {3, 70, black, "the song end's line"},
        {right, 70, black, "the song end's line at the right"},
        // The cursor cell inverted, the play band across the whole width.
        {sg::ColumnLineX(1) + 2, sg::RowY(5) + 1, inverted(pg::Background), "the cursor cell"},
        {sg::ColumnLineX(1) + 2, sg::RowY(5) + 13, pg::Background, "the line below the cursor cell"},
        {2, 44, inverted(pg::Background), "the play band over the positions"},
        {sg::ColumnLineX(2) + 2, 44, inverted(pg::Background), "the play band over a cell"},
        {right, 45, inverted(pg::Background), "the play band's last row"},
        {right, 46, pg::Background, "below the play band"},
    };
    for (const Sample& sample : samples) {
        EXPECT_EQ(colour(sample.x, sample.y), sample.expected) << sample.what;
    }
    // Text: the machine names in the headers and the events in the cells.
    auto ink = [&](int left, int top, int width, int height) {
        int inked = 0;
        for (int x = left; x < left + width; ++x) {
            for (int y = top; y < top + height; ++y)
                inked += colour(x, y).r < 120;
        }
        return inked;
    };
    EXPECT_GT(ink(sg::ColumnLineX(2) + 1, 0, 63, 14), 5) << "Echo";
    EXPECT_GT(ink(sg::ColumnLineX(2) + 4, sg::RowY(0), 50, 13), 10) << "<thru>";
    EXPECT_GT(ink(sg::ColumnLineX(0) + 4, sg::RowY(0), 50, 13), ink(sg::ColumnLineX(0) + 4, sg::RowY(1), 50, 13))
        << "00 against the dots of no event";
    EXPECT_GT(ink(10, sg::RowY(7), 38, 13), 5) << "the position 112";
}

}  // namespace

namespace {

// What a machine of each test library got at each tick, and the last
// sample of the block in which the tick came, driven by hand with the
// driver let go (F12), from the play position on.
struct Played {
    std::vector<int> leads;
    std::vector<int> basses;
    std::vector<float> sound;
    bool operator==(const Played&) const = default;
};

Played PlayTicks(SequenceStudio& s, int ticks)
{
    Played played;
    s.Key(Qt::Key_F12);
    EXPECT_TRUE(s.studio.app->DeviceFreed());
    s.Session().Transport().Play();
    for (int t = 0; t < ticks; ++t) {
        const unsigned start = s.Song().tickCounter;
        const float* block = nullptr;
        int frames = 0;
        for (int i = 0; i < 4096 && s.Song().tickCounter == start; ++i) {
            frames = 256;
            block = s.Session().Player()->AudioCallback(&frames);
        }
        played.leads.push_back(ProbeOf("Test Probe").level);
        played.basses.push_back(ProbeOf("Test Words").level);
        played.sound.push_back(block && frames > 0 ? block[2 * (frames - 1)] : -1.0f);
    }
    return played;
}

}  // namespace

TEST(SequenceWindowSong, ASongMadeInTheEditorSavesLoadsAndPlaysTheSame)
{
    QTemporaryDir folder;
    const std::string path = QDir(folder.path()).filePath("arranged.qsn").toStdString();
    Played made;
    {
        SequenceStudio s;
        ASSERT_TRUE(s.Start());
        // Machines through the machine edits.
        CHostMachine* lead = s.AddMachine("Test Probe", "Lead");
        CHostMachine* bass = s.AddMachine("Test Words", "Bass");
        ASSERT_TRUE(lead && bass);

        // Patterns through the pattern window's New Pattern: two of 4 rows
        // for Lead, one for Bass.
        s.frame->Action(cmd::ViewPatterns)->trigger();
        auto* patterns = dynamic_cast<CPatternFrame*>(s.frame->Window(SongWindow::Patterns)->widget());
        ASSERT_NE(patterns, nullptr);
        auto newPattern = [&] {
            QTest::keyClick(patterns->EditorView(), Qt::Key_Return, Qt::ControlModifier);
            CNewPatternDialog* dialog = patterns->PatternDialog();
            ASSERT_NE(dialog, nullptr);
            QLineEdit* length = dialog->LengthBox()->lineEdit();
            length->selectAll();
            QTest::keyClicks(length, "4");
            QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
            ASSERT_EQ(patterns->PatternDialog(), nullptr);
        };
        const CSortedEntryList& machineList = patterns->Model().List(PatternFrameList::Machines);
        patterns->Model().ChooseMachine(machineList.FindExact("Lead"));
        newPattern();
        newPattern();
        patterns->Model().ChooseMachine(machineList.FindExact("Bass"));
        newPattern();
        ASSERT_EQ(lead->patterns.size(), 2u);
        ASSERT_EQ(bass->patterns.size(), 1u);
        // Lead's rows set its level 1..4 and 5..8, Bass's its mode 21..24.
        CPatternEdits& cells = s.Session().Patterns();
        for (int r = 0; r < 4; ++r) {
            ASSERT_TRUE(cells.SetValue(lead->patterns.at("00"), r, ParameterGroupGlobal, 0, 1, 1 + r));
            ASSERT_TRUE(cells.SetValue(lead->patterns.at("01"), r, ParameterGroupGlobal, 0, 1, 5 + r));
            ASSERT_TRUE(cells.SetValue(bass->patterns.at("00"), r, ParameterGroupGlobal, 0, 2, 21 + r));
        }

        // The sequence through the window, Step 4: Lead 00 01 00, Bass
        // from row 1: 00, mute, 00; the loop from 4 to 12, the song end at 16.
        s.ShowSequence();
        ASSERT_TRUE(s.NewTrack("Lead"));
        ASSERT_TRUE(s.NewTrack("Bass"));
        s.ChooseStep("4");
        s.Type("010");
        s.Click(s.Cell(1, 1));
        s.Type("0-0");
        s.Click(s.Cell(0, 3));
        s.Key(Qt::Key_E, Qt::ControlModifier);
        s.Click(s.Cell(0, 1));
        s.Key(Qt::Key_B, Qt::ControlModifier);
        ASSERT_EQ(s.Events(0), "0:00 4:01 8:00");
        ASSERT_EQ(s.Events(1), "4:00 8:<mute> 12:00");
        ASSERT_EQ(s.Loop(), (std::vector<int>{4, 12, 16}));

        s.studio.prompts.saveName = path;
        ASSERT_TRUE(s.studio.app->OnFileSaveAs());
        made = PlayTicks(s, 12);
        s.Close();
    }
    // From the loop start: Lead's 01 and 00, Bass's 00 then muted (its
    // level stays, its sound goes), and round again.
    EXPECT_EQ(made.leads, (std::vector<int>{5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(made.basses, (std::vector<int>{21, 22, 23, 24, 24, 24, 24, 24, 21, 22, 23, 24}));
    ASSERT_EQ(made.sound.size(), 12u);
    EXPECT_GT(made.sound[3], made.sound[4]) << "Bass muted at 8";
    EXPECT_LT(made.sound[7], made.sound[8]) << "and sounding again from the loop start";

    SequenceStudio loaded;
    ASSERT_TRUE(loaded.Start());
    loaded.studio.prompts.saveAnswers = {SaveAnswer::No};
    ASSERT_NE(loaded.studio.app->OpenDocumentFile(path), nullptr);
    ASSERT_EQ(loaded.Editor().TrackCount(), 2);
    EXPECT_EQ(loaded.Events(0), "0:00 4:01 8:00");
    EXPECT_EQ(loaded.Events(1), "4:00 8:<mute> 12:00");
    EXPECT_EQ(loaded.Loop(), (std::vector<int>{4, 12, 16}));
    EXPECT_EQ(loaded.sequence->PatternList()->item(2)->text(), "0. 00");
    EXPECT_EQ(PlayTicks(loaded, 12), made);
    loaded.Close();
}

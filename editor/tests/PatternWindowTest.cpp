// The pattern window in the running studio under the offscreen platform,
// driven with real key and mouse events: a typed note heard at its pitch
// through the Silent driver, the screenshot of a tracker pattern checked
// pixel by pixel, the main window's chords, the lists and the pattern
// dialog, the pattern and track commands from their chords and from the
// context menu, and the clipboard from the keys and the Edit menu.
// One job: this one window, end to end; its context menu among the other
// windows' menus is in PatternMenusTest.cpp, its models in tests/core/.
#include "TestApp.h"

#include "core/edits/MachineEdits.h"
#include "core/edits/ParameterEdits.h"
#include "core/edits/PatternEdits.h"
#include "core/edits/SequenceEdits.h"
#include "core/session/SongSession.h"
#include "ui/CommandIds.h"
#include "ui/MainFrame.h"
#include "ui/SongFrame.h"
#include "ui/pattern/NewPatternDialog.h"
#include "ui/pattern/PatternEditorView.h"
#include "ui/pattern/PatternFrame.h"
#include "ui/sequence/SeqFrame.h"

#include <hostmachine/HostMachine.h>
#include <pattern/Pattern.h>
#include <player/Player.h>
#include <registry/MachineTypeRegistry.h>
#include <song/Song.h>
#include <wave/Wave.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace {

namespace pg = patterngrid;

constexpr int Tr = ParameterGroupTrack;

// Takes the first frames of sound the player gives, on the driver's thread,
// into room made beforehand.
class CaptureSink final : public IPlayerBlockSink {
public:
    static constexpr int Frames = 16384;

    void WriteBlock(const float* stereo, int n) noexcept override
    {
        int at = count.load(std::memory_order_relaxed);
        if (at == 0) {
            // Nothing until the first block that carries sound.
            if (std::none_of(stereo, stereo + 2 * n, [](float s) { return std::fabs(s) > 1.0f; }))
                return;
        }
        int take = std::min(n, Frames - at);
        if (take <= 0)
            return;
        std::memcpy(samples.data() + 2 * at, stereo, sizeof(float) * 2 * static_cast<size_t>(take));
        count.store(at + take, std::memory_order_release);
    }
    bool Full() const { return count.load(std::memory_order_acquire) >= Frames; }
    // The left channel from a frame on.
    std::vector<float> Left(int from) const
    {
        std::vector<float> left;
        for (int i = from; i < Frames; ++i)
            left.push_back(samples[2 * static_cast<size_t>(i)]);
        return left;
    }

private:
    std::vector<float> samples = std::vector<float>(2 * Frames);
    std::atomic<int> count{0};
};

// The period in samples: the median distance of upward zero crossings,
// each placed between its two samples.
double PeriodOf(const std::vector<float>& signal)
{
    std::vector<double> crossings;
    for (size_t i = 1; i < signal.size(); ++i) {
        if (signal[i - 1] < 0.0f && signal[i] >= 0.0f)
            crossings.push_back(static_cast<double>(i - 1) + signal[i - 1] / (signal[i - 1] - signal[i]));
    }
    std::vector<double> periods;
    for (size_t i = 1; i < crossings.size(); ++i)
        periods.push_back(crossings[i] - crossings[i - 1]);
    if (periods.empty())
        return 0.0;
    std::nth_element(periods.begin(), periods.begin() + periods.size() / 2, periods.end());
    return periods[periods.size() / 2];
}

class PatternWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(studio.Start());
        frame = studio.app->MainFrame();
        frame->resize(1024, 700);
        frame->activateWindow();
        frame->Action(cmd::ViewPatterns)->trigger();
        patterns = dynamic_cast<CPatternFrame*>(frame->Window(SongWindow::Patterns)->widget());
        ASSERT_NE(patterns, nullptr);
        view = patterns->EditorView();
        view->setFocus();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        studio.prompts.saveAnswers = {SaveAnswer::No};
        if (frame) {
            EXPECT_TRUE(frame->close());
        }
    }

    CSongSession& Session() { return studio.app->Session(); }
    CSong& Song() { return Session().Song(); }
    CPatternEditor& Editor() { return patterns->Editor(); }
    CHostMachine* AddTracker(const std::string& name)
    {
        const CMachineType* type = Session().MachineTypes().FindMachineType("Vantrel Tracker");
        CHostMachine* machine = type ? Session().Machines().AddMachine(*type, name, 0, 0) : nullptr;
        if (machine)
            Session().Machines().Connect(machine, Song().Machines().front(), ConnectionPanCentre);
        return machine;
    }
    CPattern* NewPattern(CHostMachine* machine, const std::string& name, int rows)
    {
        CPattern* pattern = Session().Patterns().NewPattern(machine, name, rows);
        patterns->Model().ChoosePattern(patterns->Model().List(PatternFrameList::Patterns).FindExact(name));
        return pattern;
    }
    // A key as the X server gives it: the key code of its position.
    void PressAt(int scanCode, Qt::Key key, const QString& text)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, static_cast<quint32>(scanCode + 8), 0, 0, text);
        QApplication::sendEvent(view, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, static_cast<quint32>(scanCode + 8), 0, 0, text);
        QApplication::sendEvent(view, &release);
    }

    // A key as Qt delivers it while the modifiers are held down already.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(view, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(view, &release);
    }
    // Shift goes down and stays, then the arrow n times.
    void ShiftDown(int n)
    {
        Key(Qt::Key_Shift, Qt::ShiftModifier);
        for (int i = 0; i < n; ++i)
            Key(Qt::Key_Down, Qt::ShiftModifier);
    }
    // The context menu from a right click into the grid, its item of the
    // command chosen with the mouse.
    QMenu* OpenContextMenu(QPoint at = QPoint(120, 70))
    {
        // Through the window, as the platform gives it: Qt makes the
        // context menu event of the right button's press.
        QTest::mouseClick(frame->windowHandle(), Qt::RightButton, Qt::NoModifier, view->viewport()->mapTo(frame, at));
        QMenu* menu = patterns->ContextMenu();
        EXPECT_TRUE(menu->isVisible());
        return menu;
    }
    static QAction* ItemOf(QMenu* menu, int command)
    {
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator() && action->data().toInt() == command)
                return action;
        }
        return nullptr;
    }
    void ChooseFromMenu(int command)
    {
        QMenu* menu = OpenContextMenu();
        QAction* action = ItemOf(menu, command);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled()) << action->text().toStdString();
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
        EXPECT_FALSE(menu->isVisible());
        // The command runs once the menu is done with the click.
        QApplication::processEvents();
    }
    void PressChord(int command)
    {
        struct Chord {
            int command;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
        } chords[] = {
            {cmd::NewPattern, Qt::Key_Return, Qt::ControlModifier},
            {cmd::PatternProperties, Qt::Key_Backspace, Qt::ControlModifier},
            {cmd::RemovePattern, Qt::Key_Delete, Qt::ControlModifier},
            {cmd::CreatePatternCopy, Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier},
            {cmd::AddTrack, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier},
            {cmd::DeleteLastTrack, Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier},
            {cmd::SoloMachine, Qt::Key_L, Qt::ControlModifier},
            {cmd::EditCut, Qt::Key_X, Qt::ControlModifier},
            {cmd::EditCopy, Qt::Key_C, Qt::ControlModifier},
            {cmd::EditPaste, Qt::Key_V, Qt::ControlModifier},
        };
        for (const Chord& chord : chords) {
            if (chord.command == command) {
                QTest::keyClick(view, chord.key, chord.modifiers);
                return;
            }
        }
        ADD_FAILURE() << "no chord for " << command;
    }
    // The pattern dialog that a command opened, OK'd with a name and length.
    void ConfirmDialog(const char* name, const char* length)
    {
        CNewPatternDialog* dialog = patterns->PatternDialog();
        ASSERT_NE(dialog, nullptr);
        if (name) {
            dialog->NameEdit()->selectAll();
            QTest::keyClicks(dialog->NameEdit(), name);
        }
        if (length) {
            dialog->LengthBox()->lineEdit()->selectAll();
            QTest::keyClicks(dialog->LengthBox()->lineEdit(), length);
        }
        QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
        EXPECT_EQ(patterns->PatternDialog(), nullptr);
    }
    // Every pattern and track command and the clipboard's, each run through
    // `run` (a chord or the context menu), the questions answered No, then Yes.
    void RunEveryCommand(const std::function<void(int command)>& run);

    TestStudio studio{{}, EDITOR_TEST_PROGRAM};
    CMainFrame* frame = nullptr;
    CPatternFrame* patterns = nullptr;
    CPatternEditorView* view = nullptr;
};

TEST_F(PatternWindowTest, ATypedNoteIsHeardAtItsPitch)
{
    CHostMachine* lead = AddTracker("Lead");
    ASSERT_NE(lead, nullptr);
    // A sine of 100 samples at C-4 and 44100 per second: C-4 sounds at 441 Hz.
    std::unique_ptr<CWave> wave = Song().GetWaveTable().NewWave();
    auto samples = std::make_unique<int16_t[]>(100);
    for (int i = 0; i < 100; ++i)
        samples[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(12000.0 * std::sin(2 * M_PI * i / 100.0)));
    wave->name = "Sine";
    wave->flags = WaveFlagLoop;
    ASSERT_TRUE(wave->AddLayer(0x41, std::move(samples), 100, 44100));
    ASSERT_TRUE(Song().GetWaveTable().PutWave(0, std::move(wave)));
    Session().Changes().Publish(ValueChange(ChangeKind::WaveChanged, 1));
    CPattern* pattern = NewPattern(lead, "00", 16);
    ASSERT_NE(pattern, nullptr);
    ASSERT_TRUE(Song().AddTrack(lead)->SetEvent(0, "00", true));

    // Tab to track 0, then the key in the place of N: A-4 at base octave 4.
    QTest::keyClick(view, Qt::Key_Tab);
    PressAt(49, Qt::Key_N, "n");
    EXPECT_EQ(pattern->GetValue(0, Tr, 0, 0), 0x4A);
    EXPECT_EQ(pattern->GetValue(0, Tr, 0, 1), 1) << "the current wave";
    EXPECT_EQ(Editor().Cursor().row, 1);

    CaptureSink sink;
    Session().Player()->SetBlockSink(&sink);
    QTest::keyClick(view, Qt::Key_F5);  // Play, through the main window's chord
    EXPECT_TRUE(Song().IsPlaying());
    bool heard = TestStudio::RunUntil([&] { return sink.Full(); }, 30000);
    Session().Player()->SetBlockSink(nullptr);
    ASSERT_TRUE(heard);
    const double expected = 44100.0 / (441.0 * std::pow(2.0, 9.0 / 12.0));
    EXPECT_NEAR(PeriodOf(sink.Left(1024)), expected, expected * 0.01);
    // The band marks the row the track plays next.
    EXPECT_TRUE(TestStudio::RunUntil([&] { return Editor().PlayLineY() >= 0; }));
}

TEST_F(PatternWindowTest, ScreenshotOfATrackerPatternShowsNotesBeatsAndBars)
{
    CHostMachine* lead = AddTracker("Lead");
    ASSERT_NE(lead, nullptr);
    Session().Parameters().SetTrackCount(lead, 3);
    CPattern* pattern = NewPattern(lead, "00", 32);
    ASSERT_NE(pattern, nullptr);
    QTest::keyClick(view, Qt::Key_Tab);
    for (const char* keys : {"z", "x", "c", "v"}) {
        QTest::keyClicks(view, keys);
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Down);
    }
    // Notes on rows 0, 4, 8, 12; row 16 gets one through the edits.
    Session().Patterns().SetValue(pattern, 16, Tr, 1, 0, 0x51);
    QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Up);  // the cursor on row 12's note
    ASSERT_EQ(Editor().Cursor().row, 12);
    ASSERT_TRUE(Song().AddTrack(lead)->SetEvent(0, "00", true));
    QTest::keyClick(view, Qt::Key_F5);
    ASSERT_TRUE(TestStudio::RunUntil([&] { return Editor().PlayLineY() > pg::LineY(1); }, 10000));
    // The band and the picture come from the same state: read, then grab.
    const int band = Editor().PlayLineY();
    QImage shot = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(shot.save(ScreenshotPath("quom-pattern-editor.png")));

    auto underBand = [&](int y) { return y >= band && y < band + pg::PlayBandHeight; };
    auto colour = [&](int x, int y) {
        QRgb p = shot.pixel(x, y);
        return pg::Rgb{static_cast<uint8_t>(qRed(p)), static_cast<uint8_t>(qGreen(p)), static_cast<uint8_t>(qBlue(p))};
    };
    auto inverted = [](pg::Rgb c) {
        auto flip = [](uint8_t v) { return static_cast<uint8_t>(255 - v); };
        return pg::Rgb{flip(c.r), flip(c.g), flip(c.b)};
    };
    auto charX = [](int chars) { return pg::CharX(chars) + pg::CharWidth / 2; };
    auto lineY = [](int row) { return pg::LineY(row) + pg::RowHeight / 2; };
    // Global Subdiv is characters 0..2; track 0 starts at 3: its note's
    // trailing blank is character 6, its last character (the gap) 18.
    struct Sample {
        int x, y;
        pg::Rgb expected;
        const char* what;
    } samplesAt[] = {
        {charX(6), lineY(0), pg::BarRow, "row 0: a bar"},
        {charX(6), lineY(4), pg::BeatRow, "row 4: a beat"},
        {charX(6), lineY(16), pg::BarRow, "row 16: a bar"},
        {charX(6), lineY(5), pg::Background, "row 5"},
        {charX(18), lineY(4), pg::Background, "the gap between tracks on a beat row"},
        {charX(2), lineY(0), pg::Background, "the gap after the global column"},
        {pg::SeparatorX, lineY(3), pg::Text, "the separator of the row numbers"},
        {charX(30), pg::SeparatorY, pg::Text, "the separator of the header"},
        {pg::CharX(19) + 1, 1, pg::Background, "the header of track 1"},
    };
    for (const Sample& s : samplesAt) {
        if (underBand(s.y))
            continue;
        EXPECT_EQ(colour(s.x, s.y), s.expected) << s.what;
    }
    // The cursor inverts its cell's top-left pixel, on a beat row.
    pg::PixelRect cursor = Editor().CursorRect();
    ASSERT_FALSE(cursor.IsEmpty());
    EXPECT_EQ(cursor.left, pg::CharX(3));
    if (!underBand(cursor.top)) {
        EXPECT_EQ(colour(cursor.left, cursor.top), inverted(pg::BeatRow));
    }
    // The play band inverts the whole width.
    EXPECT_EQ(colour(50, band + 1), inverted(pg::Background));
    // Notes are drawn dark on their row colour, rows without one are not.
    auto ink = [&](int row) {
        int inked = 0;
        for (int x = pg::CharX(3); x < pg::CharX(6); ++x) {
            for (int y = pg::LineY(row); y < pg::LineY(row + 1); ++y)
                inked += !underBand(y) && colour(x, y).r < 120;
        }
        return inked;
    };
    EXPECT_GT(ink(4), 10);
    EXPECT_GT(ink(4), ink(6) + 10) << "C-4 against the dots of no note";
}

TEST_F(PatternWindowTest, ChordsReachTheActiveViewAndArePassedToNoOtherKeyHandler)
{
    CHostMachine* lead = AddTracker("Lead");
    CPattern* pattern = NewPattern(lead, "00", 16);
    ASSERT_NE(pattern, nullptr);
    ICommandTarget* patternsView = patterns;
    EXPECT_EQ(studio.app->Commands().ActiveView(), patternsView);

    // Tab moves the cursor and keeps the keyboard; keypad digits enter nothing.
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_EQ(Editor().Cursor().group, Tr);
    EXPECT_TRUE(view->hasFocus());
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Right);  // the wave byte
    QTest::keyClick(view, Qt::Key_5, Qt::KeypadModifier);
    EXPECT_EQ(pattern->GetValue(0, Tr, 0, 1), 0);
    QTest::keyClick(view, Qt::Key_5);
    EXPECT_EQ(pattern->GetValue(0, Tr, 0, 1), 0x50);

    // F1 opens the window's help page.
    QTest::keyClick(view, Qt::Key_F1);
    ASSERT_FALSE(studio.pagesOpened.empty());
    EXPECT_TRUE(QString::fromStdString(studio.pagesOpened.back()).endsWith("/Help/PatternEditor.html"));

    // A chord is consumed even when nobody takes its command.
    frame->AddAccelerator({vkey::Down}, 0x7FF0);
    int row = Editor().Cursor().row;
    QTest::keyClick(view, Qt::Key_Down);
    EXPECT_EQ(Editor().Cursor().row, row);

    // Alt+M opens the machine list; a choice shows that machine and gives
    // the keyboard back to the editor.
    QComboBox* machines = patterns->Box(PatternFrameList::Machines);
    QTest::keyClick(view, Qt::Key_M, Qt::AltModifier);
    ASSERT_TRUE(machines->view()->isVisible());
    int master = machines->findText("Master");
    ASSERT_GE(master, 0);
    QModelIndex item = machines->model()->index(master, 0);
    machines->view()->setCurrentIndex(item);
    QTest::keyClick(machines->view(), Qt::Key_Return);
    EXPECT_TRUE(TestStudio::RunUntil([&] { return !machines->view()->isVisible(); }));
    EXPECT_EQ(Editor().Machine(), Song().Machines().front());
    EXPECT_EQ(machines->currentText(), "Master");
    EXPECT_TRUE(view->hasFocus());
}

TEST_F(PatternWindowTest, ThePatternDialogMakesPatternsAndRemembersTheLength)
{
    CHostMachine* lead = AddTracker("Lead");
    ASSERT_NE(lead, nullptr);
    QTest::keyClick(view, Qt::Key_Return, Qt::ControlModifier);
    CNewPatternDialog* dialog = patterns->PatternDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "New Pattern");
    EXPECT_EQ(dialog->NameEdit()->text(), "00");
    EXPECT_EQ(dialog->LengthBox()->currentText(), "16");
    QLineEdit* length = dialog->LengthBox()->lineEdit();
    length->selectAll();
    QTest::keyClicks(length, "abc");
    EXPECT_FALSE(dialog->OkButton()->isEnabled());
    // A length chosen from the list counts as much as a typed one.
    dialog->LengthBox()->setCurrentIndex(dialog->LengthBox()->findText("64"));
    EXPECT_TRUE(dialog->OkButton()->isEnabled());
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    EXPECT_EQ(patterns->PatternDialog(), nullptr);
    ASSERT_NE(Editor().Pattern(), nullptr);
    EXPECT_EQ(Editor().Pattern()->GetName(), "00");
    EXPECT_EQ(Editor().Pattern()->GetRowCount(), 64);
    EXPECT_EQ(patterns->Box(PatternFrameList::Patterns)->currentText(), "00");

    // The next one proposes the next name and the length last confirmed;
    // a name the sequence would read as a special event is refused.
    QTest::keyClick(view, Qt::Key_Return, Qt::ControlModifier);
    dialog = patterns->PatternDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->NameEdit()->text(), "01");
    EXPECT_EQ(dialog->LengthBox()->currentText(), "64");
    dialog->NameEdit()->selectAll();
    QTest::keyClicks(dialog->NameEdit(), "00");
    EXPECT_FALSE(dialog->OkButton()->isEnabled()) << "a name the machine has";
    dialog->NameEdit()->selectAll();
    QTest::keyClicks(dialog->NameEdit(), "<mute>");
    EXPECT_TRUE(dialog->OkButton()->isEnabled());
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    EXPECT_EQ(studio.prompts.messages, std::vector<std::string>{"Invalid name"});
    EXPECT_EQ(lead->patterns.size(), 1u);

    // Cancel makes nothing.
    QTest::keyClick(view, Qt::Key_Return, Qt::ControlModifier);
    dialog = patterns->PatternDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    EXPECT_EQ(lead->patterns.size(), 1u);
    EXPECT_EQ(patterns->PatternDialog(), nullptr);
}

void PatternWindowTest::RunEveryCommand(const std::function<void(int command)>& run)
{
    CHostMachine* lead = AddTracker("Lead");
    ASSERT_NE(lead, nullptr);
    CPattern* first = NewPattern(lead, "00", 16);
    ASSERT_NE(first, nullptr);
    Session().Patterns().SetValue(first, 3, Tr, 0, 0, 0x45);
    // The sequence window's list follows the machine's patterns.
    ASSERT_NE(Session().Sequence().AddTrack(lead), nullptr);
    auto* sequence = dynamic_cast<CSeqFrame*>(frame->Window(SongWindow::Sequence)->widget());
    ASSERT_NE(sequence, nullptr);
    auto listed = [&](const char* name) {
        const std::vector<std::string>& items = sequence->Editor().List().Items();
        return std::any_of(items.begin(), items.end(), [&](const std::string& item) { return item.substr(3) == name; });
    };
    std::vector<std::string>& questions = studio.prompts.questions;
    std::deque<bool>& answers = studio.prompts.yesNoAnswers;

    run(cmd::AddTrack);
    EXPECT_EQ(lead->GetTrackCount(), 2);
    EXPECT_EQ(first->GetColumnCount(Tr), 2);
    answers = {false};
    run(cmd::DeleteLastTrack);
    EXPECT_EQ(questions.back(), "Delete last track: sure?");
    EXPECT_EQ(lead->GetTrackCount(), 2);
    answers = {true};
    run(cmd::DeleteLastTrack);
    EXPECT_EQ(lead->GetTrackCount(), 1);

    // A copy keeps the length, which the dialog does not let change.
    run(cmd::CreatePatternCopy);
    ASSERT_NE(patterns->PatternDialog(), nullptr);
    EXPECT_EQ(patterns->PatternDialog()->windowTitle(), "Create copy of pattern");
    EXPECT_FALSE(patterns->PatternDialog()->LengthBox()->isEnabled());
    ConfirmDialog(nullptr, nullptr);
    CPattern* copy = lead->FindPattern("01");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Editor().Pattern(), copy);
    EXPECT_EQ(copy->GetRowCount(), 16);
    EXPECT_EQ(copy->GetValue(3, Tr, 0, 0), 0x45);
    EXPECT_TRUE(listed("01"));

    run(cmd::PatternProperties);
    ASSERT_NE(patterns->PatternDialog(), nullptr);
    EXPECT_EQ(patterns->PatternDialog()->windowTitle(), "Pattern Properties");
    EXPECT_EQ(patterns->PatternDialog()->NameEdit()->text(), "01");
    EXPECT_EQ(patterns->PatternDialog()->LengthBox()->currentText(), "16");
    ConfirmDialog("Intro", "8");
    EXPECT_EQ(copy->GetName(), "Intro");
    EXPECT_EQ(copy->GetRowCount(), 8);
    EXPECT_EQ(patterns->Box(PatternFrameList::Patterns)->currentText(), "Intro");
    EXPECT_TRUE(listed("Intro"));
    EXPECT_FALSE(listed("01"));

    answers = {false};
    run(cmd::RemovePattern);
    EXPECT_EQ(questions.back(), "Remove pattern: sure?");
    EXPECT_EQ(lead->patterns.size(), 2u);
    answers = {true};
    run(cmd::RemovePattern);
    EXPECT_EQ(lead->FindPattern("Intro"), nullptr);
    EXPECT_FALSE(listed("Intro"));
    EXPECT_EQ(Editor().Pattern(), first);
    EXPECT_EQ(patterns->Box(PatternFrameList::Patterns)->currentText(), "00");

    // The length the last OK confirmed is proposed.
    run(cmd::NewPattern);
    ConfirmDialog(nullptr, nullptr);
    ASSERT_NE(lead->FindPattern("01"), nullptr);
    EXPECT_EQ(lead->FindPattern("01")->GetRowCount(), 8);
    EXPECT_EQ(Editor().Pattern(), lead->FindPattern("01"));

    run(cmd::SoloMachine);
    EXPECT_EQ(Song().GetSoloMachine(), lead);
    CommandState solo;
    EXPECT_TRUE(patterns->UpdateCommand(cmd::SoloMachine, solo) && solo.checked);
    run(cmd::SoloMachine);
    EXPECT_EQ(Song().GetSoloMachine(), nullptr);

    // The clipboard: a block marked with Shift+Down, copied, pasted, cut.
    CPattern* shown = Editor().Pattern();
    Session().Patterns().SetValue(shown, 0, Tr, 0, 0, 0x41);
    Session().Patterns().SetValue(shown, 1, Tr, 0, 0, 0x42);
    Key(Qt::Key_PageUp);
    QTest::keyClick(view, Qt::Key_Tab);
    ASSERT_EQ(Editor().Cursor().group, Tr);
    ASSERT_EQ(Editor().Cursor().row, 0);
    ShiftDown(2);
    ASSERT_EQ(Editor().selection.mode, 2);
    run(cmd::EditCopy);
    ASSERT_TRUE(Editor().CanPaste());
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    ASSERT_EQ(Editor().Cursor().row, 4);
    run(cmd::EditPaste);
    EXPECT_EQ(shown->GetValue(4, Tr, 0, 0), 0x41);
    EXPECT_EQ(shown->GetValue(5, Tr, 0, 0), 0x42);
    run(cmd::EditCut);
    EXPECT_EQ(shown->GetValue(0, Tr, 0, 0), NoteNone);
    EXPECT_EQ(shown->GetValue(1, Tr, 0, 0), NoteNone);
    EXPECT_EQ(shown->GetValue(4, Tr, 0, 0), 0x41) << "outside the block";
    // Into another type: refused with its message.
    const CMachineType* probeType = Session().MachineTypes().FindMachineType("Test Probe");
    ASSERT_NE(probeType, nullptr);
    CHostMachine* probe = Session().Machines().AddMachine(*probeType, "Probe", 0, 0);
    ASSERT_EQ(Editor().Machine(), probe);
    CPattern* other = NewPattern(probe, "00", 16);
    ASSERT_NE(other, nullptr);
    QTest::keyClick(view, Qt::Key_Tab);
    studio.prompts.messages.clear();
    studio.prompts.captions.clear();
    run(cmd::EditPaste);
    EXPECT_EQ(studio.prompts.messages, std::vector<std::string>{"Can't paste here"});
    EXPECT_EQ(studio.prompts.captions, std::vector<std::string>{"Poo"});
    EXPECT_EQ(other->GetValue(0, Tr, 0, 0), 0xFF);
}

TEST_F(PatternWindowTest, EveryCommandFromItsChord)
{
    RunEveryCommand([this](int command) { PressChord(command); });
}

TEST_F(PatternWindowTest, EveryCommandFromTheContextMenu)
{
    RunEveryCommand([this](int command) { ChooseFromMenu(command); });
}

TEST_F(PatternWindowTest, TheContextMenuOpensWhereAskedAndOffersOnlyWhatApplies)
{
    // The menu key (the platform makes it a context menu event of the
    // keyboard): at the grid's top-left corner, 5 pixels in.
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(300, 200), view->viewport()->mapToGlobal(QPoint(300, 200)));
    QApplication::sendEvent(view->viewport(), &menuKey);
    QMenu* menu = patterns->ContextMenu();
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->pos(), view->viewport()->mapToGlobal(QPoint(5, 5)));
    menu->close();
    // Any other way: where the mouse was; the Solo item is checked while the
    // shown generator is the soloed one.
    CHostMachine* lead = AddTracker("Lead");
    ASSERT_NE(NewPattern(lead, "00", 16), nullptr);
    ChooseFromMenu(cmd::SoloMachine);
    OpenContextMenu(QPoint(40, 50));
    EXPECT_EQ(menu->pos(), view->viewport()->mapToGlobal(QPoint(40, 50)));
    EXPECT_TRUE(ItemOf(menu, cmd::SoloMachine)->isChecked());
    std::vector<std::string> texts;
    for (QAction* action : menu->actions())
        texts.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    EXPECT_EQ(texts, (std::vector<std::string>{"Cu&t\tCtrl+X", "&Copy\tCtrl+C", "&Paste\tCtrl+V", "-",
                                               "&Add track\tCtrl +", "&Delete last track\tCtrl -", "-",
                                               "&New pattern...\tCtrl+Return", "Pattern pr&operties...\tCtrl+BS",
                                               "&Remove pattern...\tCtrl+Del", "Cr&eate copy...\tCtrl+Shift+Return",
                                               "-", "&Solo Machine\tCtrl+L"}));
    menu->close();
    // The master with a pattern: no tracks, no solo, nothing to paste.
    patterns->Model().ChooseMachine(patterns->Model().List(PatternFrameList::Machines).FindExact("Master"));
    ASSERT_EQ(Editor().Machine(), Song().Machines().front());
    auto enabled = [&](int command) { return ItemOf(menu, command)->isEnabled(); };
    OpenContextMenu();
    EXPECT_FALSE(enabled(cmd::PatternProperties)) << "no pattern yet";
    menu->close();
    ASSERT_NE(NewPattern(Song().Machines().front(), "00", 16), nullptr);
    OpenContextMenu();
    for (int command : {cmd::NewPattern, cmd::PatternProperties, cmd::RemovePattern, cmd::CreatePatternCopy})
        EXPECT_TRUE(enabled(command)) << command;
    for (int command : {cmd::EditCut, cmd::EditCopy, cmd::EditPaste, cmd::AddTrack, cmd::DeleteLastTrack,
                        cmd::SoloMachine})
        EXPECT_FALSE(enabled(command)) << command;
    EXPECT_EQ(ItemOf(menu, cmd::DeleteLastTrack)->statusTip(), "Delete last track (affects all patterns of the machine)");
    menu->close();
    // A disabled command's chord is consumed and does nothing.
    int tracks = Song().Machines().front()->GetTrackCount();
    PressChord(cmd::AddTrack);
    EXPECT_EQ(Song().Machines().front()->GetTrackCount(), tracks);
    EXPECT_TRUE(studio.prompts.questions.empty());
}

TEST_F(PatternWindowTest, TheClipboardsSecondChordsAndTheEditMenuReachTheEditor)
{
    CHostMachine* lead = AddTracker("Lead");
    CPattern* pattern = NewPattern(lead, "00", 16);
    ASSERT_NE(pattern, nullptr);
    for (int row = 0; row < 4; ++row)
        Session().Patterns().SetValue(pattern, row, Tr, 0, 0, 0x41 + row);
    QTest::keyClick(view, Qt::Key_Tab);
    frame->UpdateCommandStates();
    EXPECT_FALSE(frame->Action(cmd::EditCopy)->isEnabled());
    ShiftDown(1);  // row 0 of track 0
    frame->UpdateCommandStates();
    EXPECT_TRUE(frame->Action(cmd::EditCopy)->isEnabled());
    EXPECT_FALSE(frame->Action(cmd::EditPaste)->isEnabled());

    // Ctrl+Ins copies and Shift+Ins pastes; neither reaches the editor as
    // Insert (which would shift the column's rows).
    QTest::keyClick(view, Qt::Key_Insert, Qt::ControlModifier);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);  // row 3
    QTest::keyClick(view, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(pattern->GetValue(3, Tr, 0, 0), 0x41);
    EXPECT_EQ(pattern->GetValue(4, Tr, 0, 0), NoteNone);
    EXPECT_EQ(pattern->GetValue(1, Tr, 0, 0), 0x42);
    // Shift+Del cuts the block and deletes no row.
    QTest::keyClick(view, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(pattern->GetValue(0, Tr, 0, 0), NoteNone);
    EXPECT_EQ(pattern->GetValue(1, Tr, 0, 0), 0x42);
    EXPECT_EQ(pattern->GetValue(3, Tr, 0, 0), 0x41);

    // The Edit menu's Paste goes through the command layer to this view.
    frame->UpdateCommandStates();
    ASSERT_TRUE(frame->Action(cmd::EditPaste)->isEnabled());
    Key(Qt::Key_Down);  // row 4
    frame->Action(cmd::EditPaste)->trigger();
    EXPECT_EQ(pattern->GetValue(4, Tr, 0, 0), 0x41);
}

}  // namespace

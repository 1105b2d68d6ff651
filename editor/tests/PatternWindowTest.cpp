// The pattern window in the running studio under the offscreen platform,
// driven with real key events: a typed note heard at its pitch through the
// Silent driver, the screenshot of a tracker pattern checked pixel by pixel,
// the main window's chords, the lists and the pattern dialog.
#include "TestApp.h"

#include "core/edits/MachineEdits.h"
#include "core/edits/ParameterEdits.h"
#include "core/edits/PatternEdits.h"
#include "core/session/SongSession.h"
#include "ui/CommandIds.h"
#include "ui/MainFrame.h"
#include "ui/SongFrame.h"
#include "ui/pattern/NewPatternDialog.h"
#include "ui/pattern/PatternEditorView.h"
#include "ui/pattern/PatternFrame.h"

#include <graph/HostMachine.h>
#include <pattern/Pattern.h>
#include <player/Player.h>
#include <registry/MachineTypeRegistry.h>
#include <song/Song.h>
#include <wave/Wave.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

namespace pg = patterngrid;

constexpr int Tr = ParameterGroupTrack;

// Takes the first frames of sound the player gives, on the driver's thread,
// into room made beforehand.
class CaptureSink final : public IPlayerBlockSink {
public:
    static constexpr int Frames = 16384;

    void WriteBlock(const float* stereo, int n) override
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
    EXPECT_TRUE(TestStudio::RunUntil([&] { return Editor().PlayLineY() >= 0; }, 5000));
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
    EXPECT_TRUE(shot.save("quom-pattern-editor.png"));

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
    EXPECT_TRUE(TestStudio::RunUntil([&] { return !machines->view()->isVisible(); }, 2000));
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

}  // namespace

// The pattern window's context menu as a user meets it: a real right-click
// into the grid (and the menu key), a real click on each item, the studio's
// own dialogs answered each way; afterwards the studio goes on.
#include "MenuTestSupport.h"
#include "TestApp.h"

#include "core/edits/MachineEdits.h"
#include "core/edits/PatternEdits.h"
#include "core/pattern/PatternEditor.h"
#include "core/pattern/PatternFrameModel.h"
#include "core/session/SongSession.h"
#include "ui/CommandIds.h"
#include "ui/MainFrame.h"
#include "ui/SongFrame.h"
#include "ui/dialogs/WholeCaption.h"
#include "ui/pattern/PatternEditorView.h"
#include "ui/pattern/NewPatternDialog.h"
#include "ui/pattern/PatternFrame.h"

#include <hostmachine/HostMachine.h>
#include <pattern/Pattern.h>
#include <registry/MachineTypeRegistry.h>
#include <song/Song.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class PatternMenusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(studio.Start());
        CMainFrame* frame = studio.app->MainFrame();
        frame->resize(1024, 700);
        frame->activateWindow();
        frame->Action(cmd::ViewPatterns)->trigger();
        patterns = dynamic_cast<CPatternFrame*>(frame->Window(SongWindow::Patterns)->widget());
        ASSERT_NE(patterns, nullptr);
        view = patterns->EditorView();
        const CMachineType* type = Session().MachineTypes().FindMachineType("Vantrel Tracker");
        ASSERT_NE(type, nullptr);
        lead = Session().Machines().AddMachine(*type, "Lead", 0, 0);
        ASSERT_NE(lead, nullptr);
        ASSERT_NE(Session().Patterns().NewPattern(lead, "00", 16), nullptr);
        patterns->Model().ChoosePattern(patterns->Model().List(PatternFrameList::Patterns).FindExact("00"));
        view->setFocus();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        if (studio.app->MainFrame()) {
            EXPECT_TRUE(CloseStudio(*studio.app));
        }
    }

    CSongSession& Session() { return studio.app->Session(); }
    CPatternEditor& Editor() { return patterns->Editor(); }
    // Marks the first two rows of the first track with Shift+Down.
    void MarkBlock()
    {
        QTest::keyClick(view, Qt::Key_PageUp);
        if (Editor().Cursor().group != ParameterGroupTrack)
            QTest::keyClick(view, Qt::Key_Tab);
        // Shift goes down first: the block begins on its row.
        QTest::keyClick(view, Qt::Key_Shift, Qt::ShiftModifier);
        QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
    }

    TestStudio studio{NoTipAtStartup, EDITOR_TEST_PROGRAM, nullptr, MachineViewAnswers::StudioDialogs};
    CPatternFrame* patterns = nullptr;
    CPatternEditorView* view = nullptr;
    CHostMachine* lead = nullptr;
};

// Types a name into the pattern dialog's name field first.
std::function<void(QWidget*)> Named(const QString& name)
{
    return [name](QWidget* dialog) {
        auto* pattern = dynamic_cast<CNewPatternDialog*>(dialog);
        if (!pattern) {
            ADD_FAILURE() << "not the pattern dialog: " << dialog->windowTitle().toStdString();
            return;
        }
        QLineEdit* edit = pattern->NameEdit();
        edit->selectAll();
        QTest::keyClicks(edit, name);
    };
}

}  // namespace

// Every item of the menu, its dialog (if any) answered each way in turn:
// the first answer leaves the song as it was, the second makes the change.
TEST_F(PatternMenusTest, EveryItemChosenWithTheMouseAndItsDialogAnsweredBothWays)
{
    const QPoint grid(120, 70);
    struct Case {
        DialogAnswer answer;  // null: the item opens no dialog
        std::function<bool()> holds;
    };
    struct Row {
        const char* item;
        std::vector<Case> cases;
    };
    // The caption names what is asked: the box is as wide as a title bar
    // needs to show it whole.
    auto wholeCaption = [](QWidget* box) {
        EXPECT_EQ(box->windowTitle(), "Delete last track");
        EXPECT_GE(box->width(), CaptionBarWidth(box->windowTitle(), box->font()));
    };
    auto tracks = [this] { return lead->GetTrackCount(); };
    auto cell = [this](int row) { return Editor().Pattern()->GetValue(row, ParameterGroupTrack, 0, 0); };
    const int firstTracks = tracks();
    const Row rows[] = {
        // A block marked in rows holding a note, the cursor below it.
        {"&Copy", {{nullptr, [&] { return Editor().CanPaste(); }}}},
        {"Cu&t", {{nullptr, [&] { return cell(Editor().selection.endRow) != 0x41; }}}},
        {"&Paste", {{nullptr, [&] { return cell(Editor().Cursor().row) == 0x41; }}}},
        {"&Add track", {{nullptr, [&] { return tracks() == firstTracks + 1; }}}},
        {"&Delete last track",
         {{Then(wholeCaption, ClickButton("No")), [&] { return tracks() == firstTracks + 1; }},
          {ClickButton("Yes"), [&] { return tracks() == firstTracks; }}}},
        {"&New pattern...",
         {{PressKey(Qt::Key_Escape), [&] { return lead->FindPattern("New") == nullptr; }},
          {Then(Named("New"), PressKey(Qt::Key_Return)), [&] { return lead->FindPattern("New") != nullptr; }}}},
        {"Pattern pr&operties...",
         {{Then(Named("Renamed"), ClickButton("Cancel")), [&] { return lead->FindPattern("Renamed") == nullptr; }},
          {Then(Named("Renamed"), ClickButton("OK")), [&] { return lead->FindPattern("Renamed") != nullptr; }}}},
        {"Cr&eate copy...",
         {{PressKey(Qt::Key_Escape), [&] { return lead->FindPattern("Copy") == nullptr; }},
          {Then(Named("Copy"), ClickButton("OK")), [&] { return lead->FindPattern("Copy") != nullptr; }}}},
        {"&Remove pattern...",
         {{PressKey(Qt::Key_Escape), [&] { return lead->FindPattern("Copy") != nullptr; }},
          {ClickButton("Yes"), [&] { return lead->FindPattern("Copy") == nullptr; }}}},
        {"&Solo Machine", {{nullptr, [&] { return Editor().IsSoloed(); }}}},
    };
    for (int r = 0; r < 2; ++r)
        Session().Patterns().SetValue(Editor().Pattern(), r, ParameterGroupTrack, 0, 0, 0x41);
    for (const Row& row : rows) {
        for (const Case& c : row.cases) {
            SCOPED_TRACE(row.item);
            if (std::string(row.item) == "&Copy") {
                MarkBlock();
                ASSERT_EQ(Editor().selection.mode, 2);
                ASSERT_LE(Editor().selection.endRow, 1);
                ASSERT_EQ(Editor().Cursor().row, 2);
            }
            std::unique_ptr<DialogAnswerer> answerer;
            if (c.answer)
                answerer = std::make_unique<DialogAnswerer>(std::vector<DialogAnswer>{c.answer});
            QMenu* menu = RightClick(view->viewport(), grid);
            ASSERT_NE(menu, nullptr);
            ASSERT_TRUE(ClickItem(menu, row.item));
            if (answerer) {
                ASSERT_TRUE(answerer->WaitUntilAnswered());
            } else {
                QApplication::processEvents();
            }
            EXPECT_TRUE(TestStudio::RunUntil(c.holds, 5000))
                << "cells " << cell(0) << " " << cell(1) << " " << cell(2) << ", block " << Editor().selection.mode << " "
                << Editor().selection.startRow << ".." << Editor().selection.endRow << " column "
                << Editor().selection.column << ", cursor " << Editor().Cursor().row;
        }
    }
    EXPECT_TRUE(StudioGoesOn(*studio.app));
}

// A block pasted where it does not fit (another group) is refused with the
// studio's own box: "Can't paste here" under "Poo", with the exclamation.
TEST_F(PatternMenusTest, APasteThatDoesNotFitIsRefusedWithAWarning)
{
    Session().Patterns().SetValue(Editor().Pattern(), 0, ParameterGroupTrack, 0, 0, 0x41);
    MarkBlock();
    QMenu* menu = RightClick(view->viewport(), QPoint(120, 70));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(ClickItem(menu, "&Copy"));
    QApplication::processEvents();
    ASSERT_TRUE(Editor().CanPaste());
    // Home, Home, Home: the first group, the global one.
    for (int i = 0; i < 4 && Editor().Cursor().group == ParameterGroupTrack; ++i)
        QTest::keyClick(view, Qt::Key_Home);
    ASSERT_NE(Editor().Cursor().group, ParameterGroupTrack);

    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    DialogAnswerer answerer({Then(
        [&](QWidget* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
        },
        ClickButton("OK"))});
    menu = RightClick(view->viewport(), QPoint(120, 70));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(ClickItem(menu, "&Paste"));
    ASSERT_TRUE(answerer.WaitUntilAnswered());
    EXPECT_EQ(title, "Poo");
    EXPECT_EQ(text, "Can't paste here");
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_TRUE(StudioGoesOn(*studio.app));
}

// The menu key opens the same menu; Escape closes it and nothing runs.
TEST_F(PatternMenusTest, TheMenuKeyOpensItAndEscapeClosesIt)
{
    QMenu* menu = MenuKey(view->viewport());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu, patterns->ContextMenu());
    QTest::keyClick(menu, Qt::Key_Escape);
    EXPECT_FALSE(menu->isVisible());
    menu = MenuKey(view->viewport());
    ASSERT_NE(menu, nullptr);
    QTest::keyClick(menu, Qt::Key_A);  // "&Add track"
    EXPECT_TRUE(TestStudio::RunUntil([&] { return lead->GetTrackCount() == 2; }, 5000)) << lead->GetTrackCount();
    EXPECT_TRUE(StudioGoesOn(*studio.app));
}

// The pattern dialog holds its machine: when the machine goes while the
// dialog is open (removed, or the song replaced), the dialog goes too.
TEST_F(PatternMenusTest, ThePatternDialogGoesWithItsMachine)
{
    QMenu* menu = RightClick(view->viewport(), QPoint(120, 70));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(ClickItem(menu, "&New pattern..."));
    ASSERT_TRUE(TestStudio::RunUntil([&] { return patterns->PatternDialog() != nullptr; }, 5000));
    QPointer<CNewPatternDialog> dialog = patterns->PatternDialog();
    ASSERT_TRUE(Session().Machines().RemoveMachine(lead));
    lead = nullptr;
    EXPECT_EQ(patterns->PatternDialog(), nullptr);
    if (dialog && dialog->isVisible()) {
        // Still open, it would read the machine at every key.
        ADD_FAILURE() << "the dialog stayed open";
        QTest::keyClicks(dialog->NameEdit(), "late");
    }
    EXPECT_TRUE(StudioGoesOn(*studio.app));
}

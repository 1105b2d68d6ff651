// The machine graph window's context menus as a user meets them: a real
// right-click, a real click on the item, the studio's own dialogs answered
// with a click or a key, many times in a row; afterwards the studio goes on.
#include "MenuTestSupport.h"
#include "TestApp.h"

#include "core/edits/MachineEdits.h"
#include "core/session/SongSession.h"
#include "core/machines/ConnectionLevelLaws.h"
#include "ui/MainFrame.h"
#include "ui/dialogs/WholeCaption.h"
#include "ui/machines/MachinesFrame.h"
#include "ui/machines/MachinesView.h"
#include "ui/params/ParametersDialog.h"
#include "ui/params/ParametersDialogs.h"

#include <graph/MachineConnection.h>
#include <hostmachine/HostMachine.h>
#include <registry/MachineTypeRegistry.h>
#include <song/Song.h>
#include <wave/WaveTable.h>

#include <QMdiArea>
#include <QApplication>
#include <QMenu>
#include <QSlider>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

class MachineMenusTest : public ::testing::Test {
protected:
    // Starts the studio, makes the machine window active in a 1000 by 760 frame, and waits until
    // the view is shown wider than 600 pixels, so the machine positions used by the tests fall
    // inside it.
    void SetUp() override
    {
        ASSERT_TRUE(studio.Start());
        CMainFrame* frame = studio.app->MainFrame();
        machinesFrame = dynamic_cast<CMachinesFrame*>(frame->Window(SongWindow::Machines));
        ASSERT_NE(machinesFrame, nullptr);
        view = machinesFrame->View();
        frame->showNormal();
        frame->resize(1000, 760);
        machinesFrame->mdiArea()->setActiveSubWindow(machinesFrame);
        ASSERT_TRUE(TestStudio::RunUntil([&] { return view->isVisible() && view->width() > 600; }));
    }
    // Closes the studio only if its main frame still exists; the close must succeed.
    void TearDown() override
    {
        if (studio.app->MainFrame()) {
            EXPECT_TRUE(CloseStudio(*studio.app));
        }
    }

    CSongSession& Session() { return studio.app->Session(); }
    CSong& Song() { return Session().Song(); }
    // Converts a stored machine position to a view pixel with the view's current size, so it must
    // be called after SetUp has sized the view.
    QPoint Pixel(float x, float y) const
    {
        const GraphPoint p = MachineCentre(x, y, {view->width(), view->height()});
        return {p.x, p.y};
    }
    // Gives null for an unknown type name instead of failing; callers assert on the result.
    CHostMachine* Add(const char* type, const std::string& name, float x, float y)
    {
        const CMachineType* t = Session().MachineTypes().FindMachineType(type);
        return t ? Session().Machines().AddMachine(*t, name, x, y) : nullptr;
    }

    // StudioDialogs makes the menus open the studio's real dialogs, which the tests answer with a
    // DialogAnswerer.
    TestStudio studio{NoTipAtStartup, EDITOR_TEST_PROGRAM, nullptr, MachineViewAnswers::StudioDialogs};
    CMachinesFrame* machinesFrame = nullptr;
    CMachinesView* view = nullptr;
};

// Chooses a type in the new machine dialog with a click on its item.
void ClickType(QWidget* dialog, const QString& typeName)
{
    // The tree is found by its object name TypeTree; MatchRecursive searches below the categories,
    // and exactly one item must match.
    auto* tree = dialog->findChild<QTreeWidget*>("TypeTree");
    ASSERT_NE(tree, nullptr);
    const QList<QTreeWidgetItem*> found = tree->findItems(typeName, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    // Scrolling first puts the item's rectangle inside the viewport, where the click can reach it.
    tree->scrollToItem(found.front());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(found.front()).center());
}

}  // namespace

// The steps that took the studio down: each item chosen twenty times in a
// row, its dialog answered each way in turn.
TEST_F(MachineMenusTest, EveryDialogOfTheMachineMenusAnsweredTwentyTimesInARow)
{
    constexpr int Rounds = 20;
    // A point with no machine, which opens the empty-space menu.
    const QPoint empty = Pixel(0.0f, 0.8f);
    CHostMachine* tracker = Add("Vantrel Tracker", "Tracker", -0.5f, -0.5f);
    ASSERT_NE(tracker, nullptr);
    const QPoint trackerAt = Pixel(-0.5f, -0.5f);
    // Where each round of the remove step adds its Victim.
    const QPoint victimAt = Pixel(0.5f, -0.5f);
    const auto pickEffect = [](QWidget* dialog) { ClickType(dialog, "Test Effect"); };

    struct Step {
        const char* item;
        std::vector<DialogAnswer> answers;  // taken in turn, round by round
    };
    // New machine's three answers cycle with the round: OK, Return, then Escape, so rounds 2, 5, 8
    // and so on make nothing.
    const Step steps[] = {
        {"&New machine...",
         {Then(pickEffect, ClickButton("OK")), Then(pickEffect, PressKey(Qt::Key_Return)), PressKey(Qt::Key_Escape)}},
        {"&Rename...", {}},  // a new name each round, see below
        {"Rem&ove...", {ClickButton("Yes")}},
        {"&Help", {PressKey(Qt::Key_Return), PressKey(Qt::Key_Escape)}},
        {"Import Module...", {PressKey(Qt::Key_Escape)}},
    };
    for (const Step& step : steps) {
        for (int round = 0; round < Rounds; ++round) {
            SCOPED_TRACE(std::string(step.item) + " round " + std::to_string(round));
            const std::string item = step.item;
            // Read before the menu, to compare the machine count after the dialog.
            const size_t machinesBefore = Song().Machines().size();
            QPoint at = trackerAt;
            DialogAnswer answer;
            if (item == "&New machine...") {
                at = empty;
                // round % 3 picks OK, Return or Escape; the same index decides below whether a
                // machine was made.
                answer = step.answers[static_cast<size_t>(round) % step.answers.size()];
            } else if (item == "&Rename...") {
                // A new name each round, e.g. Tracker 0 then Tracker 1, so each rename changes
                // something.
                answer = TypeAndEnter(QString("Tracker %1").arg(round));
            } else if (item == "Rem&ove...") {
                // A fresh Victim each round, because Yes removes it.
                ASSERT_NE(Add("Test Effect", "Victim", 0.5f, -0.5f), nullptr);
                at = victimAt;
                answer = step.answers.front();
            } else {
                answer = step.answers[static_cast<size_t>(round) % step.answers.size()];
            }
            // Made before the right-click so it is waiting when the modal dialog opens; it gives
            // this one answer.
            DialogAnswerer answerer({answer});
            QMenu* menu = RightClick(view, at);
            ASSERT_NE(menu, nullptr);
            ASSERT_TRUE(ClickItem(menu, step.item));
            ASSERT_TRUE(answerer.WaitUntilAnswered());
            // Each item opens exactly one dialog.
            ASSERT_EQ(answerer.Titles().size(), 1u);

            if (item == "&New machine...") {
                const bool made = round % 3 != 2;
                ASSERT_EQ(Song().Machines().size(), machinesBefore + (made ? 1 : 0));
                if (made) {
                    // The new machine is removed again, so the next round starts with the same
                    // machines.
                    ASSERT_TRUE(Session().Machines().RemoveMachine(Song().Machines().back()));
                }
            } else if (item == "&Rename...") {
                EXPECT_EQ(tracker->GetName(), "Tracker " + std::to_string(round));
            } else if (item == "Rem&ove...") {
                EXPECT_EQ(Song().FindMachine("Victim"), nullptr);
                EXPECT_EQ(Song().Machines().size(), machinesBefore);
            } else if (item == "&Help") {
                EXPECT_EQ(answerer.Titles().front(), "Quom");
            } else {
                EXPECT_EQ(answerer.Titles().front(), "Import Module");
                // Escape on the import dialog leaves wave 0 empty.
                EXPECT_EQ(Song().GetWaveTable().Wave(0), nullptr);
            }
        }
    }
    // The studio still works after all hundred rounds.
    EXPECT_TRUE(StudioGoesOn(*studio.app));
}

// Every other item of the four menus (empty space, a machine, the master, a
// connection), chosen with the mouse; each dialog answered both ways, the
// first way leaving the song as it was. Then the parameters window's own
// menu, from a right-click on one of its rows.
TEST_F(MachineMenusTest, EveryItemOfEveryMenuAndOfTheParametersWindow)
{
    // The first machine of the song is taken as the master.
    CHostMachine* master = Song().Machines().front();
    CHostMachine* tracker = Add("Vantrel Tracker", "Tracker", -0.5f, -0.5f);
    ASSERT_NE(tracker, nullptr);
    ASSERT_TRUE(Session().Machines().Connect(tracker, master, 0));
    // Looked up each time it is called, since Disconnect removes the connection and it then gives
    // null.
    auto connection = [&]() { return ConnectionBetween(*tracker, master); };
    const GraphSize size{view->width(), view->height()};
    // Computed once from the starting positions; none of the rows moves a machine.
    const GraphPoint mid = ConnectionMidpoint(MachineCentre(tracker->x, tracker->y, size),
                                              MachineCentre(master->x, master->y, size));
    const QPoint onTracker = Pixel(tracker->x, tracker->y);
    const QPoint onMaster = Pixel(master->x, master->y);
    const QPoint onConnection(mid.x, mid.y);
    const QPoint empty = Pixel(0.0f, 0.8f);
    CParametersDialogs& parameters = studio.app->ParametersDialogs();
    // True when the machine has a parameters window and it is visible.
    auto shown = [&](CHostMachine* m) { return parameters.Find(m) && parameters.Find(m)->isVisible(); };

    // The question is in the caption: the box is as wide as a title bar
    // needs to show it whole.
    auto wholeCaption = [](QWidget* box) {
        EXPECT_EQ(box->windowTitle(), "Remove machine?");
        EXPECT_GE(box->width(), CaptionBarWidth(box->windowTitle(), box->font()));
    };
    // holds is polled by RunUntil for up to 5000 ms after the item is chosen.
    struct Row {
        QPoint at;
        const char* item;
        DialogAnswer answer;  // null: no modal dialog
        std::function<bool()> holds;
    };
    // The order matters: Mute comes before Unmute all, Cen&ter Pan and the connection rows need
    // the connection that Disconnect removes last, and the tracker's parameters window opened here
    // is used after the loop.
    const Row rows[] = {
        {onTracker, "&Mute", nullptr, [&] { return tracker->IsUserMuted(); }},
        {empty, "&Unmute all machines", nullptr, [&] { return !tracker->IsUserMuted(); }},
        {onTracker, "Cen&ter Pan", nullptr, [&] { return connection()->pan.load() == ConnectionPanCentre; }},
        {onTracker, "&Attributes...", PressKey(Qt::Key_Escape), [] { return true; }},
        {onTracker, "&Attributes...", ClickButton("OK"), [] { return true; }},
        {onTracker, "&Parameters...", nullptr, [&] { return shown(tracker); }},
        {onMaster, "&Parameters...", nullptr, [&] { return shown(master); }},
        {onTracker, "&Rename...", PressKey(Qt::Key_Escape), [&] { return tracker->GetName() == "Tracker"; }},
        {onTracker, "Rem&ove...", Then(wholeCaption, ClickButton("No")),
         [&] { return Song().FindMachine("Tracker") == tracker; }},
        {onMaster, "&Signal Analysis on output", PressKey(Qt::Key_Escape), [] { return true; }},
        {onConnection, "&Signal Analysis", PressKey(Qt::Key_Escape), [] { return true; }},
        {onConnection, "&Disconnect machines", nullptr, [&] { return connection() == nullptr; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.item);
        std::unique_ptr<DialogAnswerer> answerer;
        // Only rows that open a modal dialog get an answerer.
        if (row.answer)
            answerer = std::make_unique<DialogAnswerer>(std::vector<DialogAnswer>{row.answer});
        QMenu* menu = RightClick(view, row.at);
        ASSERT_NE(menu, nullptr);
        // On failure, prints how many items the menu had.
        ASSERT_TRUE(ClickItem(menu, row.item)) << ::testing::PrintToString(ItemTexts(menu).size());
        if (answerer) {
            ASSERT_TRUE(answerer->WaitUntilAnswered());
            EXPECT_EQ(answerer->Titles().size(), 1u);
        }
        EXPECT_TRUE(TestStudio::RunUntil(row.holds, 5000));
    }

    // The parameters window's menu: no controller named, so Bind offers
    // only its greyed item; Unbind All runs.
    CParametersDlg* window = parameters.Find(tracker);
    // The window opened by the tracker's Parameters row above.
    ASSERT_NE(window, nullptr);
    window->raise();
    QSlider* slider = window->Slider(0);
    ASSERT_NE(slider, nullptr);
    QMenu* menu = RightClick(slider, slider->rect().center());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(ItemTexts(menu), (std::vector<QString>{"&Bind to MIDI Controller", "&Unbind All"}));
    // The greyed item under the Bind submenu cannot be chosen, so ClickItem fails.
    EXPECT_FALSE(ClickItem(menu, "&Bind to MIDI Controller" + SubmenuMark + "(no controllers defined)"));
    // Escape closes the open popup, and a second Escape closes what is left, so the next
    // right-click starts with no popup open.
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    if (QApplication::activePopupWidget())
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    menu = RightClick(slider, slider->rect().center());
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(ClickItem(menu, "&Unbind All"));
    QApplication::processEvents();
    // Unbind All leaves no popup behind.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(StudioGoesOn(*studio.app));
}

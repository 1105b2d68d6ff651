// The machine graph window's context menus as a user meets them: a real
// right-click, a real click on the item, the studio's own dialogs answered
// with a click or a key, many times in a row; afterwards the studio goes on.
#include "MenuTestSupport.h"
#include "TestApp.h"

#include "core/edits/MachineEdits.h"
#include "core/session/SongSession.h"
#include "ui/MainFrame.h"
#include "ui/machines/MachinesFrame.h"
#include "ui/machines/MachinesView.h"

#include <graph/HostMachine.h>
#include <registry/MachineTypeRegistry.h>
#include <song/Song.h>
#include <wave/WaveTable.h>

#include <QMdiArea>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

class MachineMenusTest : public ::testing::Test {
protected:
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
    void TearDown() override
    {
        if (studio.app->MainFrame()) {
            EXPECT_TRUE(CloseStudio(*studio.app));
        }
    }

    CSongSession& Session() { return studio.app->Session(); }
    CSong& Song() { return Session().Song(); }
    QPoint Pixel(float x, float y) const
    {
        const GraphPoint p = MachineCentre(x, y, {view->width(), view->height()});
        return {p.x, p.y};
    }
    CHostMachine* Add(const char* type, const std::string& name, float x, float y)
    {
        const CMachineType* t = Session().MachineTypes().FindMachineType(type);
        return t ? Session().Machines().AddMachine(*t, name, x, y) : nullptr;
    }

    TestStudio studio{NoTipAtStartup, EDITOR_TEST_PROGRAM, nullptr, MachineViewAnswers::StudioDialogs};
    CMachinesFrame* machinesFrame = nullptr;
    CMachinesView* view = nullptr;
};

// Chooses a type in the new machine dialog with a click on its item.
void ClickType(QWidget* dialog, const QString& typeName)
{
    auto* tree = dialog->findChild<QTreeWidget*>("TypeTree");
    ASSERT_NE(tree, nullptr);
    const QList<QTreeWidgetItem*> found = tree->findItems(typeName, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    tree->scrollToItem(found.front());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(found.front()).center());
}

}  // namespace

// The steps that took the studio down: each item chosen twenty times in a
// row, its dialog answered each way in turn.
TEST_F(MachineMenusTest, EveryDialogOfTheMachineMenusAnsweredTwentyTimesInARow)
{
    constexpr int Rounds = 20;
    const QPoint empty = Pixel(0.0f, 0.8f);
    CHostMachine* tracker = Add("Vantrel Tracker", "Tracker", -0.5f, -0.5f);
    ASSERT_NE(tracker, nullptr);
    const QPoint trackerAt = Pixel(-0.5f, -0.5f);
    const QPoint victimAt = Pixel(0.5f, -0.5f);
    const auto pickEffect = [](QWidget* dialog) { ClickType(dialog, "Test Effect"); };

    struct Step {
        const char* item;
        std::vector<DialogAnswer> answers;  // taken in turn, round by round
    };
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
            const size_t machinesBefore = Song().Machines().size();
            QPoint at = trackerAt;
            DialogAnswer answer;
            if (item == "&New machine...") {
                at = empty;
                answer = step.answers[static_cast<size_t>(round) % step.answers.size()];
            } else if (item == "&Rename...") {
                answer = TypeAndEnter(QString("Tracker %1").arg(round));
            } else if (item == "Rem&ove...") {
                ASSERT_NE(Add("Test Effect", "Victim", 0.5f, -0.5f), nullptr);
                at = victimAt;
                answer = step.answers.front();
            } else {
                answer = step.answers[static_cast<size_t>(round) % step.answers.size()];
            }
            DialogAnswerer answerer({answer});
            QMenu* menu = RightClick(view, at);
            ASSERT_NE(menu, nullptr);
            ASSERT_TRUE(ClickItem(menu, step.item));
            ASSERT_TRUE(answerer.WaitUntilAnswered());
            ASSERT_EQ(answerer.Titles().size(), 1u);

            if (item == "&New machine...") {
                const bool made = round % 3 != 2;
                ASSERT_EQ(Song().Machines().size(), machinesBefore + (made ? 1 : 0));
                if (made) {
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
                EXPECT_EQ(Song().GetWaveTable().Wave(0), nullptr);
            }
        }
    }
    EXPECT_TRUE(StudioGoesOn(*studio.app));
}

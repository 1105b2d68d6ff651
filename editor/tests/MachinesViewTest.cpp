// The machine graph window in the studio under Qt's offscreen platform,
// driven with mouse and key events: machines made from its menu, connected,
// faded and panned by dragging, renamed and removed; its picture checked
// pixel by pixel and written as a PNG file.
#include "TestApp.h"

#include "core/edits/MachineEdits.h"
#include "core/machines/ConnectionLevelLaws.h"
#include "core/session/SongSession.h"
#include "ui/MainFrame.h"
#include "ui/machines/MachineQuestions.h"
#include "ui/machines/MachinesFrame.h"
#include "ui/machines/MachinesView.h"
#include "ui/params/ParametersDialog.h"
#include "ui/params/ParametersDialogs.h"

#include <hostmachine/HostMachine.h>
#include <registry/MachineTypeRegistry.h>
#include <song/Song.h>

#include <QLineF>
#include <QMdiArea>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <numbers>
#include <vector>

namespace {

class MachinesViewTest : public ::testing::Test {
protected:
    // Like the menus test, the view is made active and wider than 600 pixels before any pixel is
    // computed; the song and its first machine, the master, are kept for the tests.
    void SetUp() override
    {
        ASSERT_TRUE(studio.Start());
        frame = studio.app->MainFrame();
        machinesFrame = dynamic_cast<CMachinesFrame*>(frame->Window(SongWindow::Machines));
        ASSERT_NE(machinesFrame, nullptr);
        view = machinesFrame->View();
        frame->showNormal();
        frame->resize(1000, 760);
        machinesFrame->mdiArea()->setActiveSubWindow(machinesFrame);
        ASSERT_TRUE(TestStudio::RunUntil([&] { return view->isVisible() && view->width() > 600; }));
        song = studio.app->Song();
        master = song->Machines().front();
    }
    void TearDown() override
    {
        // A No answer is queued so closing the frame does not stop on a save question after the
        // tests changed the song.
        studio.prompts.saveAnswers = {SaveAnswer::No};
        if (frame) {
            EXPECT_TRUE(frame->close());
        }
    }

    GraphSize Size() const { return {view->width(), view->height()}; }
    const CMachineType* Type(const char* name) { return studio.app->Session().MachineTypes().FindMachineType(name); }
    QPoint Pixel(float x, float y) const
    {
        const GraphPoint p = MachineCentre(x, y, Size());
        return {p.x, p.y};
    }
    // Read again after each move or drag, since it comes from the machine's stored position.
    QPoint CentreOf(const CHostMachine* machine) const { return Pixel(machine->x, machine->y); }
    // The point midway between the two boxes, where the amp slider opens and the connection's
    // arrow is drawn.
    QPoint Midpoint(const CHostMachine* a, const CHostMachine* b) const
    {
        const GraphPoint m = ConnectionMidpoint(MachineCentre(a->x, a->y, Size()), MachineCentre(b->x, b->y, Size()));
        return {m.x, m.y};
    }
    static CMachineConnection* Connection(const CHostMachine* source, const CHostMachine* destination)
    {
        return ConnectionBetween(*source, destination);
    }

    // A right click: the context menu opens without waiting; the item is
    // then clicked with the mouse.
    void ChooseFromMenu(QPoint at, const QString& item)
    {
        // The event is sent directly, and the menu must be the active popup once sendEvent
        // returns; if several actions share the text, the last one is clicked.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->mapToGlobal(at));
        QApplication::sendEvent(view, &event);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << item.toStdString();
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == item)
                chosen = action;
        ASSERT_NE(chosen, nullptr) << item.toStdString();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
        // Choosing an item closes the menu; processEvents then runs work the command queued.
        EXPECT_FALSE(menu->isVisible());
        QApplication::processEvents();
    }
    CHostMachine* NewMachine(const char* type, const char* name, float x, float y)
    {
        // The scripted choice is queued before the menu, so the New machine command takes it
        // instead of asking; the machine is placed at the right-clicked point.
        studio.machinePrompts.newMachines.push_back(NewMachineChoice{Type(type), name});
        ChooseFromMenu(Pixel(x, y), "&New machine...");
        CHostMachine* made = song->FindMachine(name);
        EXPECT_NE(made, nullptr) << name;
        return made;
    }
    void ShiftDrag(QPoint from, QPoint to)
    {
        // A press and release with Shift and two moves between them, through the midpoint, so the
        // view sees the drag move.
        QTest::mousePress(view, Qt::LeftButton, Qt::ShiftModifier, from);
        QTest::mouseMove(view, (from + to) / 2);
        QTest::mouseMove(view, to);
        QTest::mouseRelease(view, Qt::LeftButton, Qt::ShiftModifier, to);
    }
    QImage Picture() { return view->grab().toImage(); }
    // Joins each box's text from a freshly built scene with ";", e.g. Master;Lead;Tracker; for
    // three unmuted machines.
    std::string BoxTexts()
    {
        GraphScene scene;
        view->Controller().BuildScene(scene);
        std::string texts;
        for (const SceneMachine& box : scene.machines)
            texts += box.text + ";";
        return texts;
    }

    TestStudio studio{{}, EDITOR_TEST_PROGRAM};
    CMainFrame* frame = nullptr;
    CMachinesFrame* machinesFrame = nullptr;
    CMachinesView* view = nullptr;
    CSong* song = nullptr;
    CHostMachine* master = nullptr;
};

QColor Colour(const Rgb& rgb) { return QColor(rgb.r, rgb.g, rgb.b); }

// A position stored from a pixel comes back within a pixel of it.
::testing::AssertionResult Near(QPoint a, QPoint b)
{
    if (std::abs(a.x() - b.x()) <= 1 && std::abs(a.y() - b.y()) <= 1)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a.x() << "," << a.y() << " vs " << b.x() << "," << b.y();
}

}  // namespace

TEST_F(MachinesViewTest, MachinesAreMadeConnectedFadedAndPannedWithTheMouse)
{
    CHostMachine* tracker = NewMachine("Vantrel Tracker", "Tracker", -0.6f, -0.5f);
    CHostMachine* effect = NewMachine("Test Effect", "Effect", 0.5f, -0.5f);
    ASSERT_TRUE(tracker && effect);
    EXPECT_EQ(tracker->GetType(), MachineKindGenerator);
    EXPECT_TRUE(Near(CentreOf(tracker), Pixel(-0.6f, -0.5f)));

    ShiftDrag(CentreOf(tracker), CentreOf(master));
    // Started and released off the box centres: landing anywhere inside the boxes still connects.
    ShiftDrag(CentreOf(effect) + QPoint(20, 10), CentreOf(master) + QPoint(-30, 5));
    ASSERT_NE(Connection(tracker, master), nullptr);
    ASSERT_NE(Connection(effect, master), nullptr);
    // A connect drag released beside every box makes nothing.
    ShiftDrag(CentreOf(tracker), Pixel(-0.6f, 0.8f));
    EXPECT_EQ(tracker->GetOutputCount(), 1);
    EXPECT_TRUE(studio.machinePrompts.told.empty());

    // The amp slider shows at the midpoint while it is dragged, unity at the top.
    CMachineConnection* toMaster = Connection(tracker, master);
    const QPoint mid = Midpoint(tracker, master);
    // A press on the midpoint without moving shows the slider; its top is taken as 64 pixels above
    // the midpoint.
    QTest::mousePress(view, Qt::LeftButton, {}, mid);
    QImage sliding = Picture();
    EXPECT_EQ(sliding.pixelColor(mid.x(), mid.y() - 64 + 4), QColor(Qt::black));  // the knob at the top
    EXPECT_EQ(sliding.pixelColor(mid.x(), mid.y() + 40), QColor(Qt::white));
    // Ten one-pixel steps down give SliderToAmp(1280.0), so each pixel is 128 slider units.
    for (int dy = 1; dy <= 10; ++dy)
        QTest::mouseMove(view, mid + QPoint(0, dy));
    EXPECT_EQ(toMaster->amp.load(), SliderToAmp(1280.0));
    sliding = Picture();
    EXPECT_EQ(sliding.pixelColor(mid.x(), mid.y() - 64 + 2), QColor(Qt::white));
    EXPECT_EQ(sliding.pixelColor(mid.x(), mid.y() - 64 + 10), QColor(Qt::black));  // knob top 8.75 down
    // Moving back to the start restores unity; releasing hides the slider, so the point below the
    // midpoint shows the background again.
    for (int dy = 9; dy >= 0; --dy)
        QTest::mouseMove(view, mid + QPoint(0, dy));
    QTest::mouseRelease(view, Qt::LeftButton, {}, mid);
    EXPECT_EQ(toMaster->amp.load(), ConnectionAmpUnity);
    EXPECT_EQ(Picture().pixelColor(mid.x(), mid.y() + 40), Colour(GraphBackground));

    // The pan bar of the effect, 20 pixels to the right.
    const GraphRect bar = PanBarRect(MachineBox({CentreOf(effect).x(), CentreOf(effect).y()}));
    // The grip is inside the bar at 50 pixels from its left; moving 20 pixels right adds 20 × 128
    // = 2560 to the centre pan, and the 3-pixel vertical move has no effect.
    const QPoint grip(bar.left + 50, bar.top + 5);
    QTest::mousePress(view, Qt::LeftButton, {}, grip);
    QTest::mouseMove(view, grip + QPoint(20, 3));
    QTest::mouseRelease(view, Qt::LeftButton, {}, grip + QPoint(20, 3));
    EXPECT_EQ(Connection(effect, master)->pan.load(), ConnectionPanCentre + 20 * 128);
    // And a plain drag of its box moves it.
    QTest::mousePress(view, Qt::LeftButton, {}, CentreOf(effect));
    QTest::mouseMove(view, CentreOf(effect) + QPoint(0, 40));
    QTest::mouseRelease(view, Qt::LeftButton, {}, CentreOf(effect) + QPoint(0, 40));
    EXPECT_TRUE(Near(CentreOf(effect), Pixel(0.5f, -0.5f) + QPoint(0, 40)));
}

TEST_F(MachinesViewTest, AStereoEffectIntoAnEffectAsksAndShowsItsChannel)
{
    CHostMachine* stereo = NewMachine("Test Stereo", "Stereo", -0.5f, 0.5f);
    CHostMachine* left = NewMachine("Test Effect", "Left", 0.5f, 0.5f);
    CHostMachine* right = NewMachine("Test Effect", "Right", 0.5f, -0.5f);
    // Answers taken in order: Left for the first stereo-to-mono connection, Right for the second.
    studio.machinePrompts.channels = {StereoChannel::Left, StereoChannel::Right};
    ShiftDrag(CentreOf(stereo), CentreOf(left));
    ShiftDrag(CentreOf(stereo), CentreOf(right));
    ShiftDrag(CentreOf(stereo), CentreOf(master));
    // Only the two effect connections ask for a channel; the connection to the master asks
    // nothing.
    EXPECT_EQ(studio.machinePrompts.asked,
              (std::vector<std::string>{"new machine", "new machine", "new machine", "channel", "channel"}));
    EXPECT_EQ(Connection(stereo, left)->pan.load(), 0);
    EXPECT_EQ(Connection(stereo, right)->pan.load(), ConnectionPanRight);
    GraphScene scene;
    view->Controller().BuildScene(scene);
    ASSERT_EQ(scene.connections.size(), 3u);
    // The connections carry l and r by the channel chosen, and 0 for the one into the master.
    EXPECT_EQ(scene.connections[0].letter, 'l');
    EXPECT_EQ(scene.connections[1].letter, 'r');
    EXPECT_EQ(scene.connections[2].letter, 0);
}

TEST_F(MachinesViewTest, RenameRemoveAndUnmuteAllFromTheMenus)
{
    CHostMachine* probe = NewMachine("Test Probe", "Probe", -0.5f, -0.5f);
    CHostMachine* tracker = NewMachine("Vantrel Tracker", "Tracker", 0.5f, -0.5f);
    // The queued name is the rename's answer; the question shows the old name.
    studio.machinePrompts.names = {std::string("Lead")};
    ChooseFromMenu(CentreOf(probe), "&Rename...");
    EXPECT_EQ(probe->GetName(), "Lead");
    EXPECT_EQ(studio.machinePrompts.asked.back(), "Rename machine: Probe");

    CMachineEdits& edits = studio.app->Session().Machines();
    // With the tracker soloed and the probe muted, only the muted probe's text changes.
    ASSERT_TRUE(edits.SetSolo(tracker));
    ChooseFromMenu(CentreOf(probe), "&Mute");
    EXPECT_EQ(BoxTexts(), "Master;[(Lead)];Tracker;");
    ChooseFromMenu(Pixel(0.0f, 0.8f), "&Unmute all machines");
    // Unmute all also clears the solo.
    EXPECT_EQ(BoxTexts(), "Master;Lead;Tracker;");
    EXPECT_EQ(song->GetSoloMachine(), nullptr);

    // The first remove is answered No and keeps all three machines, the second Yes removes the
    // probe.
    studio.machinePrompts.removeAnswers = {false, true};
    ChooseFromMenu(CentreOf(probe), "Rem&ove...");
    EXPECT_EQ(song->Machines().size(), 3u);
    ChooseFromMenu(CentreOf(probe), "Rem&ove...");
    EXPECT_EQ(song->Machines().size(), 2u);
    EXPECT_EQ(BoxTexts(), "Master;Tracker;");

    // Double-clicks: a machine's parameters, or a new machine on empty space.
    QTest::mouseDClick(view, Qt::LeftButton, {}, CentreOf(tracker));
    EXPECT_EQ(studio.machinePrompts.parametersShown, (std::vector<const CHostMachine*>{tracker}));
    studio.machinePrompts.newMachines = {NewMachineChoice{Type("Test Effect"), "Late"}};
    QTest::mouseDClick(view, Qt::LeftButton, {}, Pixel(-0.5f, 0.5f));
    ASSERT_NE(song->FindMachine("Late"), nullptr);
    EXPECT_TRUE(Near(CentreOf(song->FindMachine("Late")), Pixel(-0.5f, 0.5f)));
}

TEST_F(MachinesViewTest, FiveMachinesInAPicture)
{
    CHostMachine* tracker = NewMachine("Vantrel Tracker", "Tracker", -0.6f, -0.6f);
    CHostMachine* probe = NewMachine("Test Probe", "Probe", -0.6f, 0.5f);
    CHostMachine* effect = NewMachine("Test Effect", "Effect", 0.5f, -0.6f);
    CHostMachine* stereo = NewMachine("Test Stereo", "Stereo", 0.55f, 0.55f);
    studio.machinePrompts.channels = {StereoChannel::Left};
    ShiftDrag(CentreOf(tracker), CentreOf(effect));
    ShiftDrag(CentreOf(effect), CentreOf(master));
    ShiftDrag(CentreOf(probe), CentreOf(master));
    ShiftDrag(CentreOf(stereo), CentreOf(effect));
    ChooseFromMenu(CentreOf(probe), "&Mute");
    // The probe's knob all the way left.
    const GraphRect bar = PanBarRect(MachineBox({CentreOf(probe).x(), CentreOf(probe).y()}));
    // Dragged 200 pixels past the bar's left end: the pan stops at 0.
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(bar.left + 40, bar.top + 4));
    QTest::mouseMove(view, QPoint(bar.left - 200, bar.top + 4));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(bar.left - 200, bar.top + 4));
    ASSERT_EQ(Connection(probe, master)->pan.load(), 0);

    const QImage shot = Picture();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(ScreenshotPath("quom-machines-view.png")));
    // A corner and the right edge show the background.
    EXPECT_EQ(shot.pixelColor(3, 3), Colour(GraphBackground));
    EXPECT_EQ(shot.pixelColor(view->width() - 3, view->height() / 2), Colour(GraphBackground));
    // Box fills in a corner, away from the texts; black outlines.
    struct {
        const CHostMachine* machine;
        int kind;
    } boxes[] = {{master, 0}, {tracker, 1}, {probe, 1}, {effect, 2}, {stereo, 2}};
    for (auto b : boxes) {
        const QPoint c = CentreOf(b.machine);
        // 45 pixels left of the centre is inside the fill; 50 left and 49 right are the outline.
        EXPECT_EQ(shot.pixelColor(c + QPoint(-45, -20)), Colour(MachineBoxColours[b.kind])) << b.machine->GetName();
        EXPECT_EQ(shot.pixelColor(c + QPoint(-50, -20)), QColor(Qt::black)) << b.machine->GetName();
        EXPECT_EQ(shot.pixelColor(c + QPoint(49, 0)), QColor(Qt::black)) << b.machine->GetName();
    }
    // Pan knobs: the probe's at the left end, the effect's in the middle;
    // the stereo effect feeds no master and has no bar.
    EXPECT_EQ(shot.pixelColor(bar.left + 4, bar.top + 5), QColor(Qt::black));
    // 20 pixels into the probe's bar is past its knob, which sits at the left end.
    EXPECT_EQ(shot.pixelColor(bar.left + 20, bar.top + 5), Colour(PanBarColours[1]));
    const GraphRect effectBar = PanBarRect(MachineBox({CentreOf(effect).x(), CentreOf(effect).y()}));
    // The knob's left edge for a centred pan; the bar's colour shows on both sides of the knob.
    const int knob = PanKnobLeft(effectBar, ConnectionPanCentre);
    EXPECT_EQ(shot.pixelColor(knob + 4, effectBar.top + 5), QColor(Qt::black));
    EXPECT_EQ(shot.pixelColor(knob - 4, effectBar.top + 5), Colour(PanBarColours[2]));
    EXPECT_EQ(shot.pixelColor(knob + 12, effectBar.top + 5), Colour(PanBarColours[2]));
    const QPoint s = CentreOf(stereo);
    // Where the other boxes draw their bar, the stereo effect shows its box fill.
    EXPECT_EQ(shot.pixelColor(s + QPoint(-30, 18)), Colour(MachineBoxColours[2]));
    // The arrow into the master from the probe is filled white.
    const QPoint arrow = Midpoint(probe, master);
    EXPECT_EQ(shot.pixelColor(arrow), QColor(Qt::white));
}

// On the painted picture, the arrow of a connection points at its
// destination at every angle: of the arrow's white inside, the pixel
// farthest from its middle lies toward the destination.
TEST_F(MachinesViewTest, ArrowsPointAtTheDestinationAtEveryAngle)
{
    CHostMachine* source = NewMachine("Test Probe", "Probe", -0.6f, 0.0f);
    ASSERT_TRUE(source);
    ShiftDrag(CentreOf(source), CentreOf(master));
    ASSERT_NE(Connection(source, master), nullptr);
    CMachineEdits& edits = studio.app->Session().Machines();
    const QPoint middle(view->width() / 2, view->height() / 2);
    // 24 angles, every 15 degrees.
    for (int degrees = 0; degrees < 360; degrees += 15) {
        SCOPED_TRACE(degrees);
        // The source 130 pixels back from the middle, the master as far on.
        const double angle = degrees * std::numbers::pi / 180.0;
        const QPointF u(std::cos(angle), std::sin(angle));
        // Converts a pixel back to a stored position and moves the machine there; the source 130
        // pixels before the middle and the master 130 after keep the midpoint near the view's
        // middle.
        auto place = [&](CHostMachine* machine, double along) {
            const QPoint at = middle + (u * along).toPoint();
            const GraphPosition position = PointToPosition({at.x(), at.y()}, Size());
            edits.MoveMachine(machine, position.x, position.y);
        };
        place(source, -130);
        place(master, 130);
        const QImage shot = Picture();
        const QPoint m = Midpoint(source, master);
        // The white pixels in the 41 by 41 square around the midpoint are taken as the arrow's
        // inside.
        std::vector<QPoint> inside;
        for (int y = m.y() - 20; y <= m.y() + 20; ++y)
            for (int x = m.x() - 20; x <= m.x() + 20; ++x)
                if (shot.pixelColor(x, y) == QColor(Qt::white))
                    inside.emplace_back(x, y);
        // More than 20 pixels, so their mean is a usable middle.
        ASSERT_GT(inside.size(), 20u);
        QPointF centre;
        for (QPoint p : inside)
            centre += QPointF(p);
        centre /= static_cast<double>(inside.size());
        // The white pixel farthest from the mean is taken as the tip.
        QPointF tip = centre;
        for (QPoint p : inside)
            if (QLineF(centre, p).length() > QLineF(centre, tip).length())
                tip = p;
        const QPointF towardTip = tip - centre;
        // The cosine of the angle between the tip's direction and u; above cos 20°, about 0.94,
        // means the tip is within 20 degrees of the destination's direction.
        const double cosine = QPointF::dotProduct(towardTip, u) / std::hypot(towardTip.x(), towardTip.y());
        EXPECT_GT(cosine, std::cos(20.0 * std::numbers::pi / 180.0)) << "tip at " << towardTip.x() << "," << towardTip.y();
        if (degrees == 30) {
            EXPECT_TRUE(shot.save(ScreenshotPath("machines-arrow-30.png")));
        }
    }
}

// The help page tells the drags that connect two machines as the window
// takes them: with Shift, or with the left button while the middle one is
// held; a drag with the middle button alone does nothing.
TEST_F(MachinesViewTest, TheHelpPageTellsTheDragsThatConnect)
{
    std::ifstream file(std::filesystem::path(TestProgramDirectory()) / "Help" / "MachineEditor.html");
    // simplified collapses whitespace, so the phrases below match across the page's line breaks.
    const QString page = QString::fromStdString(std::string(std::istreambuf_iterator<char>(file), {})).simplified();
    ASSERT_FALSE(page.isEmpty());
    CHostMachine* shifted = NewMachine("Test Probe", "Shifted", -0.6f, -0.5f);
    CHostMachine* held = NewMachine("Test Effect", "Held", 0.5f, -0.5f);
    CHostMachine* middle = NewMachine("Test Effect", "Middle", 0.5f, 0.5f);
    ASSERT_TRUE(shifted && held && middle);
    // The middle button goes down first and the left one while it is held; they are released in
    // reverse order.
    auto leftWithMiddleHeld = [&](QPoint from, QPoint to) {
        QTest::mousePress(view, Qt::MiddleButton, {}, from);
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        QTest::mouseMove(view, to);
        QTest::mouseRelease(view, Qt::LeftButton, {}, to);
        QTest::mouseRelease(view, Qt::MiddleButton, {}, to);
    };
    auto middleAlone = [&](QPoint from, QPoint to) {
        QTest::mousePress(view, Qt::MiddleButton, {}, from);
        QTest::mouseMove(view, to);
        QTest::mouseRelease(view, Qt::MiddleButton, {}, to);
    };
    const struct {
        const char* page;  // what the page says of the drag, if anything
        std::function<void(QPoint, QPoint)> drag;
        CHostMachine* source;
        bool connects;
    } drags[] = {
        {"<b>Shift-drag</b> from one box to another", [&](QPoint from, QPoint to) { ShiftDrag(from, to); }, shifted,
         true},
        {"drag with the left button while you hold the middle one down", leftWithMiddleHeld, held, true},
        {nullptr, middleAlone, middle, false},
    };
    for (const auto& d : drags) {
        SCOPED_TRACE(d.source->GetName());
        // The page is checked only for drags it should describe.
        if (d.page) {
            EXPECT_TRUE(page.contains(d.page));
        }
        const QPoint at = CentreOf(d.source);
        d.drag(at, CentreOf(master));
        EXPECT_EQ(Connection(d.source, master) != nullptr, d.connects);
        // None of these drags moves the source box.
        EXPECT_EQ(CentreOf(d.source), at);
    }
    // The middle button alone is not described as a way to connect.
    EXPECT_FALSE(page.contains("drag with the middle button"));
}

TEST_F(MachinesViewTest, TheWindowStaysMaximisedAndF1OpensItsHelp)
{
    EXPECT_EQ(machinesFrame->windowTitle(), "Machines");
    // No system menu, and close is refused: the window is minimised instead.
    EXPECT_EQ(machinesFrame->systemMenu(), nullptr);
    EXPECT_FALSE(machinesFrame->close());
    EXPECT_TRUE(TestStudio::RunUntil([&] { return machinesFrame->isMinimized(); }));
    // Activating another window and then this one again maximises it.
    machinesFrame->mdiArea()->setActiveSubWindow(frame->Window(SongWindow::Patterns));
    machinesFrame->mdiArea()->setActiveSubWindow(machinesFrame);
    EXPECT_TRUE(TestStudio::RunUntil([&] { return machinesFrame->isMaximized(); }));

    view->setFocus();
    QTest::keyClick(view, Qt::Key_F1);
    // F1 asks for the MachineEditor help topic.
    EXPECT_EQ(studio.machinePrompts.topics, (std::vector<std::string>{"MachineEditor"}));
}

TEST(MachineQuestions, RemoveDefaultsToNoAndTheChannelQuestionToLeft)
{
    // Makes sure a Qt application exists for the message boxes.
    TestQtApplication();
    std::unique_ptr<QMessageBox> remove(NewRemoveMachineQuestion(nullptr));
    EXPECT_EQ(remove->windowTitle(), "Remove machine?");
    EXPECT_EQ(remove->text(), "No undo!");
    EXPECT_EQ(remove->icon(), QMessageBox::Warning);
    remove->show();
    // Return takes the default button, which is No.
    QTest::keyClick(remove.get(), Qt::Key_Return);
    EXPECT_EQ(remove->clickedButton(), remove->button(QMessageBox::No));

    struct {
        Qt::Key key;
        StereoChannel channel;
    } keys[] = {{Qt::Key_Return, StereoChannel::Left}, {Qt::Key_Escape, StereoChannel::Right}};
    for (auto k : keys) {
        std::unique_ptr<QMessageBox> channel(NewStereoChannelQuestion(nullptr));
        EXPECT_EQ(channel->windowTitle(), "Zade");
        EXPECT_EQ(channel->text(), "Connecting stereo output to mono input. Which channel do you want to use?");
        ASSERT_EQ(channel->buttons().size(), 2);
        EXPECT_EQ(channel->defaultButton()->text(), "&Left");
        EXPECT_EQ(channel->escapeButton()->text(), "&Right");
        channel->show();
        QTest::keyClick(channel.get(), k.key);
        EXPECT_FALSE(channel->isVisible());
        EXPECT_EQ(StereoChannelAnswer(*channel), k.channel);
    }
    // Closed without a button: the right channel.
    std::unique_ptr<QMessageBox> closed(NewStereoChannelQuestion(nullptr));
    closed->show();
    // Closed without pressing a button, the answer is the right channel.
    closed->close();
    EXPECT_EQ(StereoChannelAnswer(*closed), StereoChannel::Right);
}

TEST(MachinesViewInTheStudio, ItsOwnAnswersOpenTheParametersHelpAndMessages)
{
    // The studio's own answers instead of a script for the machine window.
    TestStudio studio({}, EDITOR_TEST_PROGRAM, nullptr, MachineViewAnswers::Studio);
    ASSERT_TRUE(studio.Start());
    CQuomApp& app = *studio.app;
    CScriptedPrompts& prompts = studio.prompts;
    const std::vector<std::string>& pages = studio.pagesOpened;
    auto* machines = dynamic_cast<CMachinesFrame*>(app.MainFrame()->Window(SongWindow::Machines));
    ASSERT_NE(machines, nullptr);
    CMachinesView* view = machines->View();
    app.MainFrame()->showNormal();
    app.MainFrame()->resize(1000, 760);
    machines->mdiArea()->setActiveSubWindow(machines);
    // Waits for the view's real width, since the machine's pixel below depends on it.
    ASSERT_TRUE(TestStudio::RunUntil([&] { return view->width() > 600; }));
    const CMachineType* type = app.Session().MachineTypes().FindMachineType("Test Effect");
    ASSERT_NE(type, nullptr);
    CHostMachine* effect = app.Session().Machines().AddMachine(*type, "Effect", -0.5f, -0.5f);
    ASSERT_NE(effect, nullptr);
    const GraphPoint centre = MachineCentre(effect->x, effect->y, {view->width(), view->height()});

    // A double-click on the effect opens its parameters window, which must be visible.
    QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(centre.x, centre.y));
    CParametersDlg* parameters = app.ParametersDialogs().Find(effect);
    ASSERT_NE(parameters, nullptr);
    EXPECT_TRUE(parameters->isVisible());

    view->setFocus();
    QTest::keyClick(view, Qt::Key_F1);
    // F1 opens the page from the studio's help directory; pagesOpened records its path.
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0], app.HelpDirectory() + "MachineEditor.html");
    // The test effect ships no page of its own.
    view->Controller().ContextMenu(centre);
    view->Controller().OnCommand(machinecmd::MachineHelp);
    // No page is opened for the effect; one message with NoMachineHelpText is told instead.
    EXPECT_EQ(pages.size(), 1u);
    EXPECT_EQ(prompts.messages, (std::vector<std::string>{NoMachineHelpText}));

    // A No answer for the save question lets the frame close; ExitInstance then ends the app.
    prompts.saveAnswers = {SaveAnswer::No};
    EXPECT_TRUE(app.MainFrame()->close());
    app.ExitInstance();
}

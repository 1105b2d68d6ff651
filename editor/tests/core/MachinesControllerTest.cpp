// The machine graph window without widgets: hit tests, drags, menus and
// commands over a real session with the test machines.
#include "ScriptedMachinePrompts.h"
#include "SessionTestSupport.h"

#include "core/machines/ConnectionLevelLaws.h"
#include "core/machines/MachinesController.h"

#include <graph/MasterMachine.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A window of 800 x 600: position (x, y) is the pixel (400 (x + 1), 300 (y + 1)).
class MachinesControllerTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared, so f's session and the scripted prompts
    // exist before the controller is handed references to them.
    MachinesControllerTest() : controller(*f.session, prompts, EDITOR_TEST_PROGRAM)
    {
        controller.SetSize({800, 600});
        controller.redraw = [this] { ++redraws; };
        master = f.Master();
        // The master at (0, 0) sits at the window's centre, (400, 300), with its box 350..450 by
        // 275..325.
        master->x = master->y = 0.0f;
    }

    // Uses the same 800 x 600 that the constructor gives the controller, so the pixels it returns
    // match the controller's own hit tests.
    static GraphPoint At(float x, float y) { return MachineCentre(x, y, {800, 600}); }
    static CMachineConnection* Connection(const CHostMachine* source, const CHostMachine* destination)
    {
        return ConnectionBetween(*source, destination);
    }
    // A connect drag from one point to another.
    void ConnectDrag(GraphPoint from, GraphPoint to)
    {
        controller.Press(from, true);
        controller.Move({(from.x + to.x) / 2, (from.y + to.y) / 2});
        controller.Move(to);
        controller.Release(to);
    }
    GraphScene Scene()
    {
        GraphScene scene;
        controller.BuildScene(scene);
        return scene;
    }
    // A separator has id 0, so it shows up as a 0 in the list.
    std::vector<int> MenuIds(const MachineMenu& menu)
    {
        std::vector<int> ids;
        for (const MachineMenuItem& item : menu.items)
            ids.push_back(item.id);
        return ids;
    }

    SessionFixture f;
    CScriptedMachinePrompts prompts;
    CMachinesController controller;
    CHostMachine* master = nullptr;
    int redraws = 0;
};

}  // namespace

TEST_F(MachinesControllerTest, TheTopmostBoxIsHitAndABoxWinsOverAMidpointForTheLeftButtonOnly)
{
    // A's centre is pixel 200 and B's is 280, so the point 240 lies in both boxes; the one added
    // later wins.
    CHostMachine* a = f.Add("Test Probe", "A", -0.5f, 0.0f);  // box 150..250
    CHostMachine* b = f.Add("Test Probe", "B", -0.3f, 0.0f);  // box 230..330, drawn later
    ASSERT_TRUE(f.session->Machines().Connect(a, master, ConnectionPanCentre));
    CSong& song = f.Song();
    const GraphSize size{800, 600};

    EXPECT_EQ(HitTestMachine(song, size, {240, 300}), b);
    EXPECT_EQ(HitTestMachine(song, size, {155, 300}), a);
    EXPECT_EQ(HitTestMachine(song, size, {449, 324}), master);
    // 450 is A's right edge... rather the master's right edge, and the boxes are half-open, so no
    // machine is hit there.
    EXPECT_EQ(HitTestMachine(song, size, {450, 300}), nullptr);

    // A's midpoint to the master lies in B's box: the left button moves B,
    // the menu is the connection's.
    const GraphPoint mid = ConnectionMidpoint(At(-0.5f, 0.0f), At(0.0f, 0.0f));
    ASSERT_EQ(mid, (GraphPoint{300, 300}));
    // The connection is hit while the squared distance from its midpoint is below 100: 6² + 7² =
    // 85 hits and 6² + 8² = 100 misses.
    EXPECT_EQ(HitTestConnection(song, size, {mid.x + 6, mid.y + 7}), Connection(a, master));  // 85 < 100
    EXPECT_EQ(HitTestConnection(song, size, {mid.x + 6, mid.y + 8}), nullptr);                // 100
    // With the left button the box under the midpoint wins, so B is moved; the context menu at the
    // same point belongs to the connection instead.
    EXPECT_TRUE(controller.Press(mid, false));
    EXPECT_EQ(controller.Dragging(), DragKind::Move);
    controller.Release(mid);
    EXPECT_EQ(controller.ContextMenu(mid).kind, MachineMenuKind::Connection);
    EXPECT_EQ(controller.MenuConnection(), Connection(a, master));
    EXPECT_EQ(controller.MenuMachine(), nullptr);
}

TEST_F(MachinesControllerTest, ConnectDragsConnectOnAnotherMachineOnly)
{
    CHostMachine* probe = f.Add("Test Probe", "Probe", -0.5f, -0.5f);
    CHostMachine* effect = f.Add("Test Effect", "Effect", 0.5f, -0.5f);
    // Released on empty space, on the source itself, or pressed beside any box.
    ConnectDrag(At(-0.5f, -0.5f), At(-0.5f, 0.6f));
    ConnectDrag(At(-0.5f, -0.5f), {At(-0.5f, -0.5f).x + 30, At(-0.5f, -0.5f).y});
    EXPECT_FALSE(controller.Press(At(0.0f, 0.7f), true));
    EXPECT_EQ(probe->GetOutputCount(), 0);
    EXPECT_FALSE(Scene().overlay.band);

    // While it runs the band goes from the source's centre to the mouse.
    controller.Press({At(-0.5f, -0.5f).x + 10, At(-0.5f, -0.5f).y + 5}, true);
    controller.Move({123, 456});
    const SceneOverlay band = Scene().overlay;
    EXPECT_TRUE(band.band);
    EXPECT_EQ(band.bandFrom, At(-0.5f, -0.5f));
    EXPECT_EQ(band.bandTo, (GraphPoint{123, 456}));
    controller.Release(At(0.5f, -0.5f));
    EXPECT_FALSE(Scene().overlay.band);
    ASSERT_NE(Connection(probe, effect), nullptr);
    EXPECT_EQ(Connection(probe, effect)->amp.load(), ConnectionAmpUnity);
    EXPECT_EQ(Connection(probe, effect)->pan.load(), ConnectionPanCentre);
    EXPECT_TRUE(prompts.asked.empty());
    // The busy state is set before the engine connects and cleared after it.
    EXPECT_EQ(prompts.busyCalls, (std::vector<bool>{true, false}));

    // A second time the engine refuses, and a generator takes no input.
    ConnectDrag(At(-0.5f, -0.5f), At(0.5f, -0.5f));
    ConnectDrag(At(0.5f, -0.5f), At(-0.5f, -0.5f));
    EXPECT_EQ(prompts.told, (std::vector<std::string>{"ConnectMachines failed", "ConnectMachines failed"}));

    // Disconnected from the connection's menu.
    const GraphPoint mid = ConnectionMidpoint(At(-0.5f, -0.5f), At(0.5f, -0.5f));
    ASSERT_EQ(controller.ContextMenu(mid).kind, MachineMenuKind::Connection);
    EXPECT_TRUE(controller.OnCommand(machinecmd::Disconnect));
    EXPECT_EQ(Connection(probe, effect), nullptr);
    EXPECT_EQ(controller.MenuConnection(), nullptr);
    // After the disconnect the menu holds no connection, so a second command does nothing and adds
    // no message.
    controller.OnCommand(machinecmd::Disconnect);  // nothing left to disconnect
    EXPECT_EQ(prompts.told.size(), 2u);
}

TEST_F(MachinesControllerTest, AStereoOutputIntoAnEffectAsksForItsChannelButNotIntoTheMaster)
{
    CHostMachine* stereo = f.Add("Test Stereo", "Stereo", -0.5f, 0.5f);
    CHostMachine* left = f.Add("Test Effect", "Left", 0.5f, 0.5f);
    CHostMachine* right = f.Add("Test Effect", "Right", 0.5f, -0.5f);
    // The channels are answered in order: Left, then Right. Left gives pan 0 and Right gives
    // ConnectionPanRight; the drag into the master is not asked and stays centred.
    prompts.channels = {StereoChannel::Left, StereoChannel::Right};
    ConnectDrag(At(-0.5f, 0.5f), At(0.5f, 0.5f));
    ConnectDrag(At(-0.5f, 0.5f), At(0.5f, -0.5f));
    ConnectDrag(At(-0.5f, 0.5f), At(0.0f, 0.0f));
    EXPECT_EQ(prompts.asked, (std::vector<std::string>{"channel", "channel"}));
    EXPECT_EQ(Connection(stereo, left)->pan.load(), 0);
    EXPECT_EQ(Connection(stereo, right)->pan.load(), ConnectionPanRight);
    EXPECT_EQ(Connection(stereo, master)->pan.load(), ConnectionPanCentre);
    // A mono source into an effect is not asked.
    CHostMachine* mono = f.Add("Test Probe", "Mono", -0.5f, -0.5f);
    ConnectDrag(At(-0.5f, -0.5f), At(0.5f, -0.5f));
    EXPECT_EQ(prompts.asked.size(), 2u);

    const GraphScene scene = Scene();
    std::string letters;
    for (const SceneConnection& line : scene.connections)
        letters += line.letter ? line.letter : '-';
    // Drawn by source in song order: Stereo's three outputs, then Mono's.
    EXPECT_EQ(letters, "lr--");
    (void)mono;
}

TEST_F(MachinesControllerTest, TwoMachinesOnOneSpotGetALineButNoArrowOrLetter)
{
    CHostMachine* stereo = f.Add("Test Stereo", "Stereo", 0.5f, 0.5f);
    CHostMachine* effect = f.Add("Test Effect", "Effect", 0.5f, 0.5f);
    // The channel is still asked for, but the two centres are equal, so ArrowOf has no direction,
    // and the connection gets neither an arrow nor a letter.
    prompts.channels = {StereoChannel::Left};
    controller.ConnectMachinesUI(stereo, effect);
    const GraphScene scene = Scene();
    ASSERT_EQ(scene.connections.size(), 1u);
    EXPECT_FALSE(scene.connections[0].arrow);
    EXPECT_EQ(scene.connections[0].letter, 0);
}

TEST_F(MachinesControllerTest, MoveDragsStoreThePositionUnclampedAndTellIt)
{
    CHostMachine* probe = f.Add("Test Probe", "Probe", -0.5f, -0.5f);
    f.ClearChanges();
    // Grabbed 10 pixels right of its centre (200, 150).
    EXPECT_TRUE(controller.Press({210, 150}, false));
    controller.Move({410, 450});
    EXPECT_FLOAT_EQ(probe->x, 0.0f);
    EXPECT_FLOAT_EQ(probe->y, 0.5f);
    controller.Move({1010, -150});  // out of the window
    controller.Release({1010, -150});
    EXPECT_FLOAT_EQ(probe->x, 1.5f);
    EXPECT_FLOAT_EQ(probe->y, -1.5f);
    // The two Moves and the Release together tell two MachineMoved changes.
    EXPECT_EQ(f.Kinds(), (std::vector<ChangeKind>{ChangeKind::MachineMoved, ChangeKind::MachineMoved}));
    EXPECT_EQ(controller.Dragging(), DragKind::None);
}

TEST_F(MachinesControllerTest, AmpDragsRiseAgainFromQuietAmpsAndComeBackExactly)
{
    CHostMachine* probe = f.Add("Test Probe", "Probe", -0.5f, 0.0f);
    ASSERT_TRUE(f.session->Machines().Connect(probe, master, ConnectionPanCentre));
    CMachineConnection* connection = Connection(probe, master);
    const GraphPoint mid = ConnectionMidpoint(At(-0.5f, 0.0f), At(0.0f, 0.0f));

    ASSERT_TRUE(controller.Press(mid, false));
    ASSERT_EQ(controller.Dragging(), DragKind::Amp);
    SceneOverlay overlay = Scene().overlay;
    EXPECT_TRUE(overlay.slider);
    EXPECT_EQ(overlay.sliderRect, AmpSliderRect(mid));
    // Unity is slider position 0, so the knob starts at the slider's top.
    EXPECT_EQ(overlay.knobTop, overlay.sliderRect.top);  // unity at the top
    // One pixel at a time, 100 down and 100 up again.
    for (int dy = 1; dy <= 100; ++dy)
        controller.Move({mid.x, mid.y + dy});
    EXPECT_EQ(connection->amp.load(), SliderToAmp(12800.0));
    controller.Move({mid.x + 30, mid.y + 100});  // sideways changes nothing
    EXPECT_EQ(connection->amp.load(), SliderToAmp(12800.0));
    for (int dy = 99; dy >= 0; --dy)
        controller.Move({mid.x, mid.y + dy});
    // Coming back the same 100 pixels returns the amp to unity exactly, not to an amp rounded
    // twice.
    EXPECT_EQ(connection->amp.load(), ConnectionAmpUnity);
    // Far below the slider: silence; then up again pixel by pixel.
    controller.Move({mid.x, mid.y + 500});
    EXPECT_EQ(connection->amp.load(), 0);
    EXPECT_EQ(Scene().overlay.knobTop, overlay.sliderRect.bottom - AmpKnobHeight);
    int previous = 0;
    for (int dy = 499; dy >= 420; --dy) {
        controller.Move({mid.x, mid.y + dy});
        EXPECT_GE(connection->amp.load(), previous);
        previous = connection->amp.load();
    }
    // 80 pixels up from the bottom is 16384 - 10240 = 6144.
    EXPECT_EQ(previous, SliderToAmp(SliderBottom - 80 * 128.0));
    EXPECT_GT(previous, 13);
    controller.Release({mid.x, mid.y + 420});
    EXPECT_FALSE(Scene().overlay.slider);
}

TEST_F(MachinesControllerTest, PanDragsMoveTheKnobAndCentrePanPutsItBack)
{
    CHostMachine* probe = f.Add("Test Probe", "Probe", -0.5f, 0.0f);
    CHostMachine* effect = f.Add("Test Effect", "Effect", 0.5f, 0.5f);
    ASSERT_TRUE(f.session->Machines().Connect(probe, master, ConnectionPanCentre));
    CMachineConnection* connection = Connection(probe, master);
    const GraphRect bar = PanBarRect(MachineBox(At(-0.5f, 0.0f)));

    // A press in the pan bar of a machine connected to the master starts a pan drag.
    EXPECT_TRUE(controller.Press({bar.left + 5, bar.top + 2}, false));
    EXPECT_EQ(controller.Dragging(), DragKind::Pan);
    // Only the sideways move counts: 10 pixels at 128 each adds 1280, and the 40 pixels down
    // change nothing.
    controller.Move({bar.left + 15, bar.top + 40});
    EXPECT_EQ(connection->pan.load(), ConnectionPanCentre + 1280);
    // 500 pixels would pass the pan scale's end, so the pan stops at ConnectionPanRight, with the
    // knob against the bar's right edge.
    controller.Move({bar.left + 500, bar.top});
    EXPECT_EQ(connection->pan.load(), ConnectionPanRight);
    controller.Release({bar.left + 500, bar.top});
    // Boxes are listed in song order with the master first, so index 1 is the probe and index 2 is
    // the effect.
    EXPECT_EQ(Scene().machines[1].knobLeft, bar.right - PanKnobWidth);

    controller.ContextMenu(At(-0.5f, 0.0f));
    controller.OnCommand(machinecmd::CenterPan);
    EXPECT_EQ(connection->pan.load(), ConnectionPanCentre);
    EXPECT_EQ(Scene().machines[1].knobLeft, PanKnobLeft(bar, ConnectionPanCentre));

    // Without a connection to the master there is no bar: the press moves it,
    // and Centre Pan does nothing.
    const GraphRect noBar = PanBarRect(MachineBox(At(0.5f, 0.5f)));
    // The effect has no connection to the master, so the same spot on its box starts a move drag,
    // and Centre Pan leaves no change.
    EXPECT_FALSE(Scene().machines[2].hasPanBar);
    controller.Press({noBar.left + 5, noBar.top + 2}, false);
    EXPECT_EQ(controller.Dragging(), DragKind::Move);
    controller.Release({noBar.left + 5, noBar.top + 2});
    controller.ContextMenu(At(0.5f, 0.5f));
    f.ClearChanges();
    controller.OnCommand(machinecmd::CenterPan);
    EXPECT_TRUE(f.changes.empty());
    (void)effect;
}

TEST_F(MachinesControllerTest, MenusPerMachineKindWithThePluginsCommands)
{
    using namespace machinecmd;
    CHostMachine* probe = f.Add("Test Probe", "Probe", -0.5f, -0.5f);
    // Empty space offers a new machine and unmute all; the master's menu has Parameters, a
    // separator and Signal Analysis.
    EXPECT_EQ(controller.ContextMenu(At(0.9f, 0.9f)).kind, MachineMenuKind::EmptySpace);
    EXPECT_EQ(MenuIds(controller.ContextMenu(At(0.9f, 0.9f))), (std::vector<int>{NewMachine, UnmuteAll}));
    const MachineMenu masterMenu = controller.ContextMenu(At(0.0f, 0.0f));
    EXPECT_EQ(masterMenu.kind, MachineMenuKind::Master);
    EXPECT_EQ(MenuIds(masterMenu), (std::vector<int>{Parameters, 0, SignalAnalysis}));
    EXPECT_EQ(masterMenu.items[2].text, "&Signal Analysis on output");
    EXPECT_EQ(controller.MenuMachine(), master);

    // The test machines list "First command\n\nSecond command".
    const MachineMenu menu = controller.ContextMenu(At(-0.5f, -0.5f));
    EXPECT_EQ(menu.kind, MachineMenuKind::Machine);
    EXPECT_EQ(controller.MenuMachine(), probe);
    // A machine's menu has its seven fixed items in alphabetical order, then a separator, then the
    // plug-in's commands numbered from 35000.
    EXPECT_EQ(MenuIds(menu), (std::vector<int>{Attributes, CenterPan, MachineHelp, Mute, Parameters, RemoveMachine,
                                               RenameMachine, 0, 35000, 35001}));
    std::vector<std::string> texts;
    for (const MachineMenuItem& item : menu.items)
        texts.push_back(item.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"&Attributes...", "Cen&ter Pan", "&Help", "&Mute", "&Parameters...",
                                               "Rem&ove...", "&Rename...", "", "First command", "Second command"}));
    EXPECT_TRUE(menu.items[3].checkable);
    EXPECT_FALSE(menu.items[3].checked);

    // Mute toggles and checks the item; the plug-in gets its command.
    controller.OnCommand(Mute);
    EXPECT_TRUE(probe->IsUserMuted());
    EXPECT_TRUE(controller.ContextMenu(At(-0.5f, -0.5f)).items[3].checked);
    // 35001 reaches the plug-in as command 1, its number less 35000. 35033 lies past the 33
    // numbers 35000..35032, so OnCommand reports it as not handled.
    controller.OnCommand(35001);
    EXPECT_EQ(ProbeOf("Test Probe").lastCommand, 1);
    EXPECT_FALSE(controller.OnCommand(35033));
}

TEST(MachineMenus, ACommandListWithEmptyLinesAndMoreCommandsThanNumbers)
{
    // Empty lines are dropped, and a null or empty list gives no commands.
    EXPECT_EQ(PluginCommandTexts("a\n\nb"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(PluginCommandTexts("\na\n"), (std::vector<std::string>{"a"}));
    EXPECT_TRUE(PluginCommandTexts(nullptr).empty());
    EXPECT_TRUE(PluginCommandTexts("").empty());

    const MachineMenu plain = BuildMachineMenu(MachineMenuKind::Machine, false, "a\n\nb");
    ASSERT_EQ(plain.items.size(), 10u);
    EXPECT_TRUE(plain.items[7].IsSeparator());
    EXPECT_EQ(plain.items[8].id, 35000);
    EXPECT_EQ(plain.items[9].id, 35001);
    // No list, no separator.
    EXPECT_EQ(BuildMachineMenu(MachineMenuKind::Machine, true, nullptr).items.size(), 7u);

    // Every command is listed, but only the first 33 get numbers 35000..35032 and are enabled; the
    // rest have id 0 and are disabled.
    std::string list;
    for (int i = 0; i < 40; ++i)
        list += "command " + std::to_string(i) + "\n";
    const MachineMenu many = BuildMachineMenu(MachineMenuKind::Machine, false, list.c_str());
    ASSERT_EQ(many.items.size(), 8u + 40u);
    for (int i = 0; i < 40; ++i) {
        const MachineMenuItem& item = many.items[8 + static_cast<size_t>(i)];
        EXPECT_EQ(item.text, "command " + std::to_string(i));
        EXPECT_EQ(item.enabled, i < 33) << i;
        EXPECT_EQ(item.id, i < 33 ? 35000 + i : 0) << i;
    }
    EXPECT_EQ(many.items[8 + 32].id, 35032);
}

TEST_F(MachinesControllerTest, BoxTextsShowMuteAndAnotherGeneratorsSolo)
{
    CHostMachine* a = f.Add("Test Probe", "a", -0.5f, -0.5f);
    CHostMachine* b = f.Add("Test Probe", "b", 0.5f, -0.5f);
    CHostMachine* c = f.Add("Test Probe", "c", -0.5f, 0.5f);
    CHostMachine* d = f.Add("Test Effect", "d", 0.5f, 0.5f);
    CMachineEdits& edits = f.session->Machines();
    edits.SetMute(c, true);
    edits.SetMute(d, true);
    ASSERT_TRUE(edits.SetSolo(a));
    struct {
        const CHostMachine* machine;
        const char* text;
    } cases[] = {{a, "a"}, {b, "[b]"}, {c, "[(c)]"}, {d, "(d)"}, {master, "Master"}};
    for (auto expected : cases)
        EXPECT_EQ(MachineBoxText(*expected.machine, f.Song().GetSoloMachine()), expected.text);

    // Unmute all ends the solo too.
    controller.ContextMenu(At(0.9f, 0.9f));
    redraws = 0;
    // Unmute all lifts the mutes and the solo, and asks for a redraw.
    controller.OnCommand(machinecmd::UnmuteAll);
    EXPECT_EQ(f.Song().GetSoloMachine(), nullptr);
    std::vector<std::string> texts;
    for (const SceneMachine& box : Scene().machines)
        texts.push_back(box.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Master", "a", "b", "c", "d"}));
    EXPECT_GT(redraws, 0);
}

TEST_F(MachinesControllerTest, NewMachinesComeFromTheChoiceAtThePointClicked)
{
    // The choices are used one per prompt, in order. The double-click at (600, 150) uses the
    // first, which is position (0.5, -0.5).
    prompts.newMachines = {NewMachineChoice{&f.Type("Test Effect"), "Echo"}, std::nullopt,
                           NewMachineChoice{nullptr, "X"}, NewMachineChoice{&f.Type("Master"), "Y"},
                           NewMachineChoice{&f.Type("vantrel tracker"), "Echo"}};
    controller.DoubleClick({600, 150});
    ASSERT_EQ(f.Song().Machines().size(), 2u);
    CHostMachine* echo = f.Song().Machines()[1];
    EXPECT_EQ(echo->GetName(), "Echo");
    EXPECT_EQ(echo->GetType(), MachineKindEffect);
    EXPECT_FLOAT_EQ(echo->x, 0.5f);
    EXPECT_FLOAT_EQ(echo->y, -0.5f);
    for (int i = 0; i < 4; ++i) {
        controller.ContextMenu({100, 500});
        controller.OnCommand(machinecmd::NewMachine);
    }
    // Cancelled, no type (a category), the master's type, a taken name.
    EXPECT_EQ(f.Song().Machines().size(), 2u);
    EXPECT_EQ(f.messages.texts, (std::vector<std::string>{"Invalid name"}));
    EXPECT_EQ(prompts.asked.size(), 5u);

    // A double-click on a machine opens its parameters.
    controller.DoubleClick(At(0.5f, -0.5f));
    EXPECT_EQ(prompts.parametersShown, (std::vector<const CHostMachine*>{echo}));
    controller.ContextMenu(At(0.0f, 0.0f));
    controller.OnCommand(machinecmd::Parameters);
    controller.ContextMenu(At(0.5f, -0.5f));
    controller.OnCommand(machinecmd::Attributes);
    EXPECT_EQ(prompts.parametersShown.back(), master);
    EXPECT_EQ(prompts.attributesShown, (std::vector<const CHostMachine*>{echo}));
}

TEST_F(MachinesControllerTest, SignalAnalysisNamesTheConnectionOrTheMaster)
{
    CHostMachine* probe = f.Add("Test Probe", "Lead", -0.5f, 0.0f);
    ASSERT_TRUE(f.session->Machines().Connect(probe, master, ConnectionPanCentre));
    controller.ContextMenu(ConnectionMidpoint(At(-0.5f, 0.0f), At(0.0f, 0.0f)));
    controller.OnCommand(machinecmd::SignalAnalysis);
    controller.ContextMenu(At(0.0f, 0.0f));
    controller.OnCommand(machinecmd::SignalAnalysis);
    ASSERT_EQ(prompts.analyses.size(), 2u);
    // A connection's title names its source and destination, and the source is the machine given;
    // the master's title names only itself.
    EXPECT_EQ(prompts.analyses[0], (std::pair<std::string, const CHostMachine*>{"Signal Analysis (Lead -> Master)",
                                                                                probe}));
    EXPECT_EQ(prompts.analyses[1], (std::pair<std::string, const CHostMachine*>{"Signal Analysis (Master)", master}));
}

TEST_F(MachinesControllerTest, RemoveAsksAndLeavesTheMasterAlone)
{
    CHostMachine* probe = f.Add("Test Probe", "Probe", -0.5f, -0.5f);
    // The first answer, no, keeps the machine. The second removes it and clears the menu's
    // machine. The master gets no question at all.
    prompts.removeAnswers = {false, true};
    controller.ContextMenu(At(-0.5f, -0.5f));
    controller.OnCommand(machinecmd::RemoveMachine);
    EXPECT_TRUE(f.session->Machines().Contains(probe));
    controller.OnCommand(machinecmd::RemoveMachine);
    EXPECT_FALSE(f.session->Machines().Contains(probe));
    EXPECT_EQ(controller.MenuMachine(), nullptr);
    EXPECT_EQ(prompts.asked, (std::vector<std::string>{"remove", "remove"}));
    EXPECT_TRUE(prompts.told.empty());

    // The master is known by its kind, and neither removed nor renamed.
    controller.ContextMenu(At(0.0f, 0.0f));
    controller.OnCommand(machinecmd::RemoveMachine);
    controller.OnCommand(machinecmd::RenameMachine);
    EXPECT_EQ(prompts.asked.size(), 2u);
    EXPECT_EQ(f.Song().Machines().size(), 1u);
}

TEST_F(MachinesControllerTest, RenameRefusesTakenNamesAndMasterAndIgnoresEmptyOnes)
{
    CHostMachine* a = f.Add("Test Probe", "A", -0.5f, -0.5f);
    f.Add("Test Probe", "B", 0.5f, -0.5f);
    // "b" is refused while "B" exists, and "Master" is refused, each with "Invalid name". The
    // empty name and the cancel change nothing and say nothing. Because only the last answer
    // renames, every prompt shows the old name A.
    prompts.names = {std::string("b"), std::string("Master"), std::string(), std::nullopt, std::string("Lead")};
    controller.ContextMenu(At(-0.5f, -0.5f));
    for (int i = 0; i < 5; ++i)
        controller.OnCommand(machinecmd::RenameMachine);
    EXPECT_EQ(a->GetName(), "Lead");
    EXPECT_EQ(prompts.asked.front(), "Rename machine: A");
    EXPECT_EQ(prompts.asked.back(), "Rename machine: A");
    EXPECT_EQ(f.messages.texts, (std::vector<std::string>{"Invalid name", "Invalid name"}));
}

TEST_F(MachinesControllerTest, MachineHelpOpensAnExistingPageBesideTheLibrary)
{
    // The help page is looked up as Gear/Generators/<type name>.html under the program path given
    // to the controller.
    const fs::path program = fs::temp_directory_path() / ("quom-machine-help-" + std::to_string(getpid()));
    fs::create_directories(program / "Gear" / "Generators");
    std::ofstream(program / "Gear" / "Generators" / "Test Probe.html") << "<p>help</p>";
    CMachinesController helped(*f.session, prompts, program.string());
    helped.SetSize({800, 600});
    f.Add("Test Probe", "Probe", -0.5f, -0.5f);
    f.Add("Test Effect", "Effect", 0.5f, -0.5f);

    helped.ContextMenu(At(-0.5f, -0.5f));
    helped.OnCommand(machinecmd::MachineHelp);
    const std::string page = (program / "Gear" / "Generators" / "Test Probe.html").string();
    EXPECT_EQ(prompts.pages, (std::vector<std::string>{page}));
    EXPECT_TRUE(prompts.told.empty());

    // No page for the effect; a page the desktop does not open.
    helped.ContextMenu(At(0.5f, -0.5f));
    helped.OnCommand(machinecmd::MachineHelp);
    EXPECT_EQ(prompts.pages.size(), 1u);
    prompts.pageOpens = false;
    helped.ContextMenu(At(-0.5f, -0.5f));
    helped.OnCommand(machinecmd::MachineHelp);
    EXPECT_EQ(prompts.told, (std::vector<std::string>{NoMachineHelpText, NoMachineHelpText}));
    fs::remove_all(program);
}

TEST_F(MachinesControllerTest, WhatAMachineHoldsGoesWithTheMachineOrTheSong)
{
    CHostMachine* probe = f.Add("Test Probe", "Probe", -0.5f, 0.0f);
    ASSERT_TRUE(f.session->Machines().Connect(probe, master, ConnectionPanCentre));
    const GraphPoint mid = ConnectionMidpoint(At(-0.5f, 0.0f), At(0.0f, 0.0f));
    controller.ContextMenu(At(-0.5f, 0.0f));
    ASSERT_TRUE(controller.Press(mid, false));
    ASSERT_EQ(controller.Dragging(), DragKind::Amp);
    // Removing the machine mid-drag ends the drag and clears the menu's machine. The Move and the
    // Mute that follow have nothing to act on.
    ASSERT_TRUE(f.session->Machines().RemoveMachine(probe));
    EXPECT_EQ(controller.Dragging(), DragKind::None);
    EXPECT_EQ(controller.MenuMachine(), nullptr);
    controller.Move({mid.x, mid.y + 20});  // nothing to write
    controller.OnCommand(machinecmd::Mute);

    CHostMachine* again = f.Add("Test Probe", "Again", -0.5f, 0.0f);
    ASSERT_TRUE(f.session->Machines().Connect(again, master, ConnectionPanCentre));
    controller.ContextMenu(mid);
    ASSERT_NE(controller.MenuConnection(), nullptr);
    ASSERT_TRUE(controller.Press(At(-0.5f, 0.0f), true));
    // Clearing the song ends a connect drag and drops the menu's connection, leaving only the
    // master to draw.
    ASSERT_TRUE(f.session->ClearSong());
    EXPECT_EQ(controller.Dragging(), DragKind::None);
    EXPECT_EQ(controller.MenuConnection(), nullptr);
    EXPECT_EQ(Scene().machines.size(), 1u);
}

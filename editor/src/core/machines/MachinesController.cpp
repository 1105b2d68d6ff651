/*
 * Turns pointer input and menu commands on the machine graph into session edits and prompts, and
 * decides when the window must redraw. The constructor subscribes OnChange to the session's change
 * stream and the destructor unsubscribes, so the controller must not outlive the session.
 * ContextMenu and DoubleClick record the machine, the connection ends and the point under the
 * pointer. The On* commands act later on those fields, which OnChange clears when a machine goes
 * or the song is replaced. Drags run through the drag member, and a finished connect drag gives a
 * request that ConnectMachinesUI carries out. BuildScene records the pans it drew, so that
 * playback redraws only when a pan actually moved.
 */
#include "core/machines/MachinesController.h"

#include "core/edits/MachineEdits.h"
#include "core/machines/MachineViewPrompts.h"
#include "core/session/SongSession.h"

#include <hostmachine/HostMachine.h>
#include <registry/MachineTypeRegistry.h>
#include <song/Song.h>

#include <filesystem>
#include <system_error>

namespace {

// Null gives false, so callers can pass a menu field that OnChange has already cleared.
bool IsMaster(const CHostMachine* machine) { return machine && machine->GetType() == MachineKindMaster; }

// The pan of every connection, in drawing order.
std::vector<int> ConnectionPans(CSong& song)
{
    // The atomic pans are read with relaxed loads because the list only serves as a whole-list
    // comparison. A change in the number or order of connections also makes two lists differ.
    std::vector<int> pans;
    for (const CHostMachine* machine : song.Machines())
        for (auto it = machine->FirstOutput(); it != machine->OutputsEnd(); ++it)
            pans.push_back((*it)->pan.load(std::memory_order_relaxed));
    return pans;
}

}  // namespace

CMachinesController::CMachinesController(CSongSession& session, IMachineViewPrompts& prompts,
                                         std::string programDirectory)
    : session(session), prompts(prompts), programDirectory(std::move(programDirectory)), drag(session)
{
    // The lambda captures this. Only the Unsubscribe in the destructor keeps the stream from
    // calling into a destroyed controller.
    subscription = session.Changes().Subscribe([this](const SongChange& change) { OnChange(change); });
}

CMachinesController::~CMachinesController() { session.Changes().Unsubscribe(subscription); }

void CMachinesController::Redraw()
{
    // redraw is an optional std::function. When none is set, redraw requests are dropped.
    if (redraw)
        redraw();
}

void CMachinesController::BuildScene(GraphScene& scene)
{
    if (!session.HasSong()) {
        // Without a song the scene is reset to its defaults, so nothing stale stays drawn, and
        // shownPans keeps its old list.
        scene = {};
        return;
    }
    BuildGraphScene(session.Song(), size, scene);
    drag.FillOverlay(scene.overlay);
    // This is recorded after each build, so the ParameterValues case compares against what is on
    // screen.
    shownPans = ConnectionPans(session.Song());
}

void CMachinesController::OnChange(const SongChange& change)
{
    switch (change.kind) {
    case ChangeKind::MachineRemoving:
        // Every stored pointer equal to the departing machine is dropped, so no later command uses
        // it. A connection menu loses both ends when either end goes.
        drag.Forget(change.machine);
        if (change.machine == menuMachine)
            menuMachine = nullptr;
        if (change.machine == menuSource || change.machine == menuDestination)
            menuSource = menuDestination = nullptr;
        Redraw();
        break;
    case ChangeKind::Resync:
    case ChangeKind::SongCleared:
    case ChangeKind::SongLoaded:
        // A whole-song change makes every stored pointer stale at once, and any drag in progress
        // is abandoned.
        drag.Cancel();
        menuMachine = menuSource = menuDestination = nullptr;
        Redraw();
        break;
    case ChangeKind::MachineAdded:
    case ChangeKind::MachineRenamed:
    case ChangeKind::MachineMoved:
    case ChangeKind::MachineMuteChanged:
    case ChangeKind::ConnectionChanged:
        Redraw();
        break;
    case ChangeKind::ParameterChanged:
        // An input's pan set from the Parameters window.
        if (change.a == ParameterGroupInput)
            Redraw();
        break;
    case ChangeKind::ParameterValues:
        // Patterns play pans into connections while the song runs.
        if (session.HasSong() && ConnectionPans(session.Song()) != shownPans)
            Redraw();
        break;
    default:
        break;
    }
}

bool CMachinesController::Press(GraphPoint point, bool connect)
{
    const bool started = drag.Press(point, connect, size);
    // Of the drags, only connect and amp ones draw something of their own at press time: the band
    // or the slider.
    if (started && (drag.Kind() == DragKind::Connect || drag.Kind() == DragKind::Amp))
        Redraw();
    return started;
}

void CMachinesController::Move(GraphPoint point)
{
    drag.Move(point, size);
    // Moves, amps and pans come back through the change stream.
    if (drag.Kind() == DragKind::Connect)
        Redraw();
}

void CMachinesController::Release(GraphPoint point)
{
    // The kind is read before Release, so the redraw decision uses the drag as it was when the
    // button went up.
    const DragKind ended = drag.Kind();
    const ConnectRequest request = drag.Release(point, size);
    // The band or the slider leaves the picture.
    if (ended == DragKind::Connect || ended == DragKind::Amp)
        Redraw();
    if (request)
        ConnectMachinesUI(request.source, request.destination);
}

void CMachinesController::DoubleClick(GraphPoint point)
{
    if (!session.HasSong())
        return;
    if (CHostMachine* machine = HitTestMachine(session.Song(), size, point)) {
        // menuMachine is set so that OnParameters acts on the machine that was hit. Otherwise
        // menuPoint is set so that the new machine lands where the click was.
        menuMachine = machine;
        OnParameters();
    } else {
        menuPoint = point;
        OnNewMachine();
    }
}

MachineMenu CMachinesController::ContextMenu(GraphPoint point)
{
    menuPoint = point;
    // Every menu target is reset first, so a command from this menu never acts on a target left by
    // an earlier one.
    menuMachine = nullptr;
    menuSource = menuDestination = nullptr;
    if (!session.HasSong())
        return BuildMachineMenu(MachineMenuKind::EmptySpace, nullptr);
    CSong& song = session.Song();
    CHostMachine* machine = HitTestMachine(song, size, point);
    if (CMachineConnection* connection = HitTestConnection(song, size, point)) {
        // A connection wins over a box under the same point.
        menuSource = connection->source;
        menuDestination = connection->destination;
        return BuildMachineMenu(MachineMenuKind::Connection, nullptr);
    }
    if (machine) {
        menuMachine = machine;
        return BuildMachineMenu(IsMaster(machine) ? MachineMenuKind::Master : MachineMenuKind::Machine, machine);
    }
    return BuildMachineMenu(MachineMenuKind::EmptySpace, nullptr);
}

CMachineConnection* CMachinesController::MenuConnection() const
{
    // The source must still be known to the edits before ConnectionBetween is asked for its link
    // to menuDestination.
    if (!menuSource || !session.HasSong() || !session.Machines().Contains(menuSource))
        return nullptr;
    return ConnectionBetween(*menuSource, menuDestination);
}

bool CMachinesController::OnCommand(int id)
{
    using namespace machinecmd;
    // Plug-in commands fill the id range from FirstPluginCommand to FirstPluginCommand +
    // PluginCommandCount and pass on as zero-based indexes. For example, id FirstPluginCommand + 2
    // runs command 2.
    if (id >= FirstPluginCommand && id < FirstPluginCommand + PluginCommandCount) {
        OnMachineCommand(id - FirstPluginCommand);
        return true;
    }
    // Every known command returns true even when its handler finds nothing to act on. False only
    // means the id belongs to none of these menus.
    switch (id) {
    case NewMachine: OnNewMachine(); return true;
    case Disconnect: OnDisconnectMachines(); return true;
    case SignalAnalysis: OnSignalAnalysis(); return true;
    case Parameters: OnParameters(); return true;
    case Mute: OnMute(); return true;
    case UnmuteAll: OnUnmuteAll(); return true;
    case CenterPan: OnCenterPan(); return true;
    case Attributes: OnAttributes(); return true;
    case RemoveMachine: OnRemoveMachine(); return true;
    case RenameMachine: OnRenameMachine(); return true;
    case MachineHelp: OnMachineHelp(); return true;
    default: return false;
    }
}

void CMachinesController::OnNewMachine()
{
    if (!session.HasSong())
        return;
    const std::optional<NewMachineChoice> choice = prompts.ChooseNewMachine();
    // A category chosen instead of a type makes nothing.
    const CMachineType* type = choice ? choice->type : nullptr;
    // A cancelled prompt gives no choice. A master type is refused, so the master can never be
    // added by hand.
    if (!type || type->kind == MachineKindMaster)
        return;
    // menuPoint comes from the last context menu or empty-space double-click and is converted to a
    // graph position at the current size.
    const GraphPosition at = PointToPosition(menuPoint, size);
    // A refused name is told by the edit ("Invalid name").
    session.Machines().AddMachine(*type, choice->name, at.x, at.y);
}

void CMachinesController::OnDisconnectMachines()
{
    CMachineConnection* connection = MenuConnection();
    if (!connection)
        return;
    // Only a failed edit is reported. A successful one shows up through the change stream.
    if (!session.Machines().Disconnect(connection->source, connection->destination))
        prompts.Tell(DisconnectMachinesFailedText);
}

void CMachinesController::OnSignalAnalysis()
{
    if (CMachineConnection* connection = MenuConnection()) {
        // A connection menu takes precedence over menuMachine. The analysis window watches the
        // source machine, with both ends named in its title.
        prompts.OpenSignalAnalysis("Signal Analysis (" + connection->source->GetName() + " -> " +
                                       connection->destination->GetName() + ")",
                                   *connection->source);
    } else if (menuMachine) {
        prompts.OpenSignalAnalysis("Signal Analysis (Master)", *menuMachine);
    }
}

void CMachinesController::OnParameters()
{
    if (menuMachine)
        prompts.ShowParameters(*menuMachine);
}

void CMachinesController::OnMute()
{
    if (menuMachine)
        session.Machines().SetMute(menuMachine, !menuMachine->IsUserMuted());
}

void CMachinesController::OnUnmuteAll()
{
    // Needs only a song, not a menu target.
    if (session.HasSong())
        session.Machines().UnmuteAll();
}

void CMachinesController::OnCenterPan()
{
    if (!menuMachine)
        return;
    // Only the first output that reaches the master is centred. A machine with no such output is
    // left as it is.
    if (CMachineConnection* connection = FirstOutputToMaster(*menuMachine))
        session.Machines().SetPan(*connection, ConnectionPanCentre);
}

void CMachinesController::OnAttributes()
{
    if (menuMachine)
        prompts.ShowAttributes(*menuMachine);
}

void CMachinesController::OnRemoveMachine()
{
    // The master is known by its kind: a machine renamed "Master" is not it.
    if (!menuMachine || IsMaster(menuMachine))
        return;
    // Declining the confirmation ends the command silently.
    if (!prompts.AskRemoveMachine())
        return;
    // The answer may have taken a while: the machine must still be there.
    if (!menuMachine || !session.Machines().RemoveMachine(menuMachine))
        prompts.Tell(RemoveMachineFailedText);
}

void CMachinesController::OnRenameMachine()
{
    if (!menuMachine || IsMaster(menuMachine))
        return;
    // The target is copied before the prompt because OnChange can clear menuMachine while the
    // dialog waits. The rename goes ahead only if menuMachine still matches afterwards.
    CHostMachine* machine = menuMachine;
    const std::optional<std::string> name = prompts.AskName("Rename machine", machine->GetName());
    // An empty name changes nothing; a taken one is refused with "Invalid name".
    if (!name || name->empty() || menuMachine != machine)
        return;
    session.Machines().RenameMachine(machine, *name);
}

std::string CMachinesController::MachineHelpPath(const CHostMachine& machine) const
{
    // Generators use GeneratorsFolder, and every other kind uses EffectsFolder. The machine type's
    // name becomes the page's file name with ".html" added.
    const char* folder = machine.GetType() == MachineKindGenerator ? GeneratorsFolder : EffectsFolder;
    return programDirectory + "/" + folder + machine.GetMachineType().name + ".html";
}

void CMachinesController::OnMachineHelp()
{
    if (!menuMachine)
        return;
    const std::string path = MachineHelpPath(*menuMachine);
    // The error_code overload makes a missing or unreadable path give false instead of throwing.
    std::error_code error;
    // The desktop's opener may report success for a file that is not there.
    if (!std::filesystem::is_regular_file(path, error) || !prompts.OpenPage(path))
        prompts.Tell(NoMachineHelpText);
}

void CMachinesController::OnMachineCommand(int index)
{
    // The index is checked again because this method is public and may be called with any number.
    if (menuMachine && index >= 0 && index < machinecmd::PluginCommandCount)
        session.Machines().RunCommand(menuMachine, index);
}

void CMachinesController::ConnectMachinesUI(CHostMachine* source, CHostMachine* destination)
{
    if (!session.HasSong())
        return;
    CMachineEdits& edits = session.Machines();
    // Both ends are checked against the edits because a drag's or menu's machines may have been
    // removed since they were picked.
    if (!edits.Contains(source) || !edits.Contains(destination))
        return;
    int pan = ConnectionPanCentre;
    // Only a stereo source feeding a machine other than the master asks for a channel. Left gives
    // pan 0, anything else ConnectionPanRight, and the master gets the centre pan.
    if (source->IsStereoSource() && !IsMaster(destination))
        pan = prompts.AskStereoChannel() == StereoChannel::Left ? 0 : ConnectionPanRight;
    // Busy is set only around Connect and is cleared before any failure message appears.
    prompts.SetBusy(true);
    const bool connected = edits.Connect(source, destination, pan);
    prompts.SetBusy(false);
    if (!connected)
        prompts.Tell(ConnectMachinesFailedText);
}

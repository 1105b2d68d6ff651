// The machine graph window without its widget: the drags, the double-click,
// the context menus and the commands they run, carried out through the
// session's machine edits and the window's prompts. It listens to the
// change stream to drop what it holds of a machine that goes, and asks the
// window to redraw when the picture changed. User-interface thread.
#pragma once

#include "core/machines/MachineGraphDrag.h"
#include "core/machines/MachineGraphScene.h"
#include "core/machines/MachineMenus.h"

#include <functional>
#include <string>
#include <vector>

class CHostMachine;
class CSongSession;
class IMachineViewPrompts;
struct CMachineConnection;
struct SongChange;

class CMachinesController {
public:
    // Machine help pages lie under programDirectory/Gear/.
    CMachinesController(CSongSession& session, IMachineViewPrompts& prompts, std::string programDirectory);
    CMachinesController(const CMachinesController&) = delete;
    CMachinesController& operator=(const CMachinesController&) = delete;
    ~CMachinesController();

    // Called when the picture is out of date.
    std::function<void()> redraw;

    void SetSize(GraphSize newSize) { size = newSize; }
    GraphSize Size() const { return size; }
    void BuildScene(GraphScene& scene);

    // The left button; connect: Shift or the middle button held. Press is
    // true when a drag started.
    bool Press(GraphPoint point, bool connect);
    void Move(GraphPoint point);
    void Release(GraphPoint point);
    DragKind Dragging() const { return drag.Kind(); }
    const CMachineGraphDrag& Drag() const { return drag; }
    // On a machine: its parameters; on empty space: a new machine there.
    void DoubleClick(GraphPoint point);

    // The menu for a point; its commands then act on what lies there.
    MachineMenu ContextMenu(GraphPoint point);
    // A command of the menus; false when it is none of them.
    bool OnCommand(int id);

    void OnNewMachine();
    void OnDisconnectMachines();
    void OnSignalAnalysis();
    void OnParameters();
    void OnMute();
    void OnUnmuteAll();
    void OnCenterPan();
    void OnAttributes();
    void OnRemoveMachine();
    void OnRenameMachine();
    void OnMachineHelp();
    void OnMachineCommand(int index);
    // Asks for the channel when a stereo output feeds a mono input.
    void ConnectMachinesUI(CHostMachine* source, CHostMachine* destination);

    CHostMachine* MenuMachine() const { return menuMachine; }
    // Found again by its ends: null once it is gone.
    CMachineConnection* MenuConnection() const;
    GraphPoint MenuPoint() const { return menuPoint; }
    // Where a machine's help page would be.
    std::string MachineHelpPath(const CHostMachine& machine) const;

private:
    void OnChange(const SongChange& change);
    void Redraw();

    CSongSession& session;
    IMachineViewPrompts& prompts;
    std::string programDirectory;
    int subscription = 0;
    GraphSize size;
    CMachineGraphDrag drag;
    CHostMachine* menuMachine = nullptr;
    CHostMachine* menuSource = nullptr;
    CHostMachine* menuDestination = nullptr;
    GraphPoint menuPoint;
    // The pans last drawn, to redraw only when playing moved one.
    std::vector<int> shownPans;
};

// The drags of the machine graph window over abstract presses, moves and
// releases of the left button: connect (Shift or the middle button held, from
// a machine), move (a machine's box), amp (a connection's midpoint) and pan
// (the pan bar of a machine that feeds the master). At most one runs at a
// time. Moves, amps and pans are written through the machine edits as the
// mouse moves; a connect drag ends in a request the window carries out.
// User-interface thread.
#pragma once

#include "core/machines/MachineGraphGeometry.h"
#include "core/machines/MachineGraphScene.h"

class CHostMachine;
class CSongSession;
struct CMachineConnection;

enum class DragKind { None, Connect, Move, Amp, Pan };

// Where a connect drag was released on another machine.
struct ConnectRequest {
    CHostMachine* source = nullptr;
    CHostMachine* destination = nullptr;
    explicit operator bool() const { return source && destination; }
};

class CMachineGraphDrag {
public:
    explicit CMachineGraphDrag(CSongSession& session) : session(session) {}

    // The left button went down; connect: Shift or the middle button held.
    // True when a drag started (the window then holds the mouse).
    bool Press(GraphPoint point, bool connect, GraphSize size);
    void Move(GraphPoint point, GraphSize size);
    // Ends the drag; a connect drag released on a machine other than its
    // source asks for that connection.
    ConnectRequest Release(GraphPoint point, GraphSize size);

    DragKind Kind() const { return kind; }
    // The rubber band and the amp slider while their drags run.
    void FillOverlay(SceneOverlay& overlay) const;
    // Ends a drag that involves the machine (it is about to go).
    void Forget(const CHostMachine* machine);
    void Cancel() { kind = DragKind::None; }

    // For tests: the slider position the amp drag keeps.
    double SliderPosition() const { return sliderPosition; }

private:
    CMachineConnection* AmpConnection() const;

    CSongSession& session;
    DragKind kind = DragKind::None;
    // Connect: the source; move and pan: the machine.
    CHostMachine* machine = nullptr;
    // Amp: the connection, found again by its ends at each step.
    CHostMachine* source = nullptr;
    CHostMachine* destination = nullptr;
    // Connect: the source's centre; move: the grab offset; amp: the press.
    GraphPoint anchor;
    GraphPoint previous;
    GraphPoint bandEnd;
    double sliderPosition = 0.0;
};

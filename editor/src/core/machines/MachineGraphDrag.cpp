/*
 * Runs at most one mouse drag of the machine graph at a time. Press picks the drag's kind from hit
 * tests in order: connect from a machine, then a machine's pan bar or box, then a connection's
 * midpoint. Move writes each step through the session's machine edits, and Release ends the drag,
 * returning a request only for a connect drag. The kind and the points kept at the press carry the
 * drag between these calls, and Forget or Cancel end it early.
 */
#include "core/machines/MachineGraphDrag.h"

#include "core/edits/MachineEdits.h"
#include "core/machines/ConnectionLevelLaws.h"
#include "core/session/SongSession.h"

#include <hostmachine/HostMachine.h>
#include <song/Song.h>

#include <algorithm>

bool CMachineGraphDrag::Press(GraphPoint point, bool connect, GraphSize size)
{
    // Reset first, so that a press that hits nothing leaves no earlier drag running.
    kind = DragKind::None;
    if (!session.HasSong())
        return false;
    CSong& song = session.Song();
    CHostMachine* hit = HitTestMachine(song, size, point);
    if (connect) {
        if (!hit)
            return false;
        kind = DragKind::Connect;
        machine = hit;
        anchor = bandEnd = CentreOf(*hit, size);
        return true;
    }
    if (hit) {
        machine = hit;
        // The pan bar is tested only when the machine feeds the master, since only then is it
        // drawn; inside the bar the press pans instead of moving the box.
        if (FirstOutputToMaster(*hit) && PanBarRect(MachineBox(CentreOf(*hit, size))).Contains(point)) {
            kind = DragKind::Pan;
            previous = point;
        } else {
            kind = DragKind::Move;
            const GraphPoint centre = CentreOf(*hit, size);
            // Keeping the grab offset stops the box's centre from jumping to the cursor on the
            // first move.
            anchor = {point.x - centre.x, point.y - centre.y};
        }
        return true;
    }
    if (CMachineConnection* connection = HitTestConnection(song, size, point)) {
        kind = DragKind::Amp;
        // The ends are kept rather than the connection, so that AmpConnection finds the connection
        // afresh and yields null once it is gone.
        source = connection->source;
        destination = connection->destination;
        previous = anchor = point;
        sliderPosition = AmpToSlider(connection->amp.load(std::memory_order_relaxed));
        return true;
    }
    return false;
}

CMachineConnection* CMachineGraphDrag::AmpConnection() const
{
    CMachineEdits& edits = session.Machines();
    // Both machines must still be in the song before source is dereferenced.
    if (!edits.Contains(source) || !edits.Contains(destination))
        return nullptr;
    return ConnectionBetween(*source, destination);
}

void CMachineGraphDrag::Move(GraphPoint point, GraphSize size)
{
    CMachineEdits* edits = session.HasSong() ? &session.Machines() : nullptr;
    switch (edits ? kind : DragKind::None) {
    case DragKind::Connect:
        bandEnd = point;
        break;
    case DragKind::Move: {
        const GraphPosition at = PointToPosition({point.x - anchor.x, point.y - anchor.y}, size);
        edits->MoveMachine(machine, at.x, at.y);
        break;
    }
    case DragKind::Amp:
        // Each step adds the change since the last Move, not since the press: three pixels down
        // moves the slider 384 units, 1.875 dB quieter.
        if (point.y != previous.y) {
            sliderPosition = DraggedSlider(sliderPosition, point.y - previous.y);
            if (CMachineConnection* connection = AmpConnection())
                edits->SetAmp(*connection, SliderToAmp(sliderPosition));
        }
        break;
    case DragKind::Pan:
        if (point.x != previous.x) {
            if (CMachineConnection* connection = edits->Contains(machine) ? FirstOutputToMaster(*machine) : nullptr)
                edits->SetPan(*connection, DraggedPan(connection->pan.load(std::memory_order_relaxed),
                                                      point.x - previous.x));
        }
        break;
    case DragKind::None:
        break;
    }
    // Updated for every kind, so the next step measures from here.
    previous = point;
}

ConnectRequest CMachineGraphDrag::Release(GraphPoint point, GraphSize size)
{
    const DragKind ended = kind;
    kind = DragKind::None;
    // The kind is already cleared, so every release ends the drag, whatever its kind.
    if (ended != DragKind::Connect || !session.HasSong())
        return {};
    CHostMachine* target = HitTestMachine(session.Song(), size, point);
    if (!target || target == machine)
        return {};
    return {machine, target};
}

void CMachineGraphDrag::FillOverlay(SceneOverlay& overlay) const
{
    overlay = {};
    if (kind == DragKind::Connect) {
        overlay.band = true;
        overlay.bandFrom = anchor;
        overlay.bandTo = bandEnd;
    } else if (kind == DragKind::Amp) {
        overlay.slider = true;
        overlay.sliderRect = AmpSliderRect(anchor);
        // A position above unity gain shows the knob at the top.
        overlay.knobTop = AmpKnobTop(overlay.sliderRect, std::clamp(sliderPosition, 0.0, SliderBottom));
    }
}

void CMachineGraphDrag::Forget(const CHostMachine* gone)
{
    if (kind == DragKind::None)
        return;
    // An amp drag involves both ends of its connection, the other kinds only their one machine; a
    // null machine ends any drag.
    const bool involved = kind == DragKind::Amp ? (gone == source || gone == destination) : gone == machine;
    if (!gone || involved)
        kind = DragKind::None;
}

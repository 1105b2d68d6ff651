// What the machine graph window shows of the song, as plain drawing data:
// every connection as a line with its arrow (and channel letter), every
// machine as a box with its text and pan bar, in the order they are drawn;
// and which machine or connection lies under a point. Built from the song
// each time the window paints, so nothing here can go stale.
// User-interface thread.
#pragma once

#include "core/machines/MachineGraphGeometry.h"

#include <optional>
#include <string>
#include <vector>

class CHostMachine;
class CSongGraph;
struct CMachineConnection;

struct SceneConnection {
    GraphPoint from;
    GraphPoint to;
    std::optional<ConnectionArrow> arrow;
    // 'l', 'r' or ' ' for a stereo source feeding an effect; 0: no letter.
    char letter = 0;
};

struct SceneMachine {
    int kind = 0;  // MachineKind
    GraphRect box;
    std::string text;
    bool hasPanBar = false;
    GraphRect panBar;
    int knobLeft = 0;
};

// What a drag adds on top: the rubber band of a connect drag, the amp slider.
struct SceneOverlay {
    bool band = false;
    GraphPoint bandFrom;
    GraphPoint bandTo;
    bool slider = false;
    GraphRect sliderRect;
    int knobTop = 0;
};

struct GraphScene {
    std::vector<SceneConnection> connections;
    std::vector<SceneMachine> machines;
    SceneOverlay overlay;
};

// Refills scene (reusing its storage) from the song's machines in list order.
void BuildGraphScene(CSongGraph& song, GraphSize size, GraphScene& scene);

// The name; "(name)" while muted; inside "[...]" when another machine is
// soloed and this one is a generator.
std::string MachineBoxText(const CHostMachine& machine, const CHostMachine* soloed);
// The connection from source to destination, or null.
CMachineConnection* ConnectionBetween(const CHostMachine& source, const CHostMachine* destination);
// The machine's first output into the master, whose pan the bar shows.
CMachineConnection* FirstOutputToMaster(const CHostMachine& machine);
GraphPoint CentreOf(const CHostMachine& machine, GraphSize size);

// The topmost box under the point (the last drawn), or null.
CHostMachine* HitTestMachine(CSongGraph& song, GraphSize size, GraphPoint point);
// The first connection, in drawing order, whose midpoint lies closer than
// ConnectionHitRadius to the point, or null.
CMachineConnection* HitTestConnection(CSongGraph& song, GraphSize size, GraphPoint point);

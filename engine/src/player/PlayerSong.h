// What the player needs of the song document beyond its machine graph.
#pragma once

class IPlayerSong {
public:
    // The song's step at each tick, under the player's lock: every machine's
    // parameter hand-over, the sequence tracks' rows, the play position.
    virtual void Tick() = 0;
    // Raised by a stop that waits: the player stays silent without ticking
    // or rendering and acknowledges every callback while it is raised.
    virtual bool OutputHeld() const = 0;
    virtual void AcknowledgeHold() = 0;

protected:
    ~IPlayerSong() = default;
};

// The audio driver's clock as machines and the event timer see it: its
// write and play positions in samples. The driver host provides it; both
// operations may be called from any thread at any time, also while the
// driver is being switched.
#pragma once

class IDriverPositions {
public:
    virtual int WritePosition() = 0;
    virtual int PlayPosition() = 0;

protected:
    ~IDriverPositions() = default;
};

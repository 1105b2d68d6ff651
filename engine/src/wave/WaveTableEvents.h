// What the wave table tells the editor; every operation does nothing by
// default, so the engine runs without any window.
#pragma once

class CWave;

class CWaveTableEvents {
public:
    // Called under the song lock just before a wave is taken out of the
    // table to be freed; whoever still points at it (the preview voice) must
    // let go.
    virtual void WaveReleasing(const CWave& /*wave*/) {}
    // A slot now holds another wave or none; called without the song lock,
    // on the thread that made the change.
    virtual void WaveEntryChanged(int /*slot*/) {}

protected:
    ~CWaveTableEvents() = default;
};

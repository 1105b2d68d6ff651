// The built-in master: takes every signal of the song and has no outputs.
// Its three parameters set the master volume and the tempo; its work block
// mixes the inputs with amp, pan and master gain into the stereo output.
#pragma once

#include "hostmachine/HostMachine.h"

#include <vector>

struct CPlayback;

class CMasterMachine : public CHostMachine {
public:
    CMasterMachine(CSongGraph& song, const CMachineType& type);
    ~CMasterMachine() override;

    void TickTree() override;
    void PushParameters() override;

    // One block of n (1..256) interleaved stereo frames into output: every
    // input mixed in list order, then the wave preview, the analysis ring
    // when the master is analysed, and the peaks. The player's thread only.
    void MasterWork(float* output, int n);

protected:
    // The master's own work at each tick, from the values set this tick.
    virtual void MasterTick();

    std::vector<uint8_t> masterValues;  // the built-in plug-in's global row

private:
    // Volume, tempo: applied at once on the player's thread, handed over
    // for its next tick from any other.
    void ApplyMasterValues(bool onPlayerThread);
    void MeasurePeaks(const float* stereo, int n);

    CPlayback& playback;
    alignas(16) float leftChannel[MaxBlockFrames] = {};
};

// Master volume value 0 is 0 dB, 0x4000 silence.
constexpr int MasterVolumeSilent = 0x4000;
// The master's global row: Volume (word), BPM (word), TPB (byte).
constexpr int MasterValueBytes = 5;

// The description of the built-in master type.
const CMachineDesc& MasterMachineDescription();
// The built-in master type, named "master" as the type registry keys it.
const CMachineType& MasterMachineType();
// Linear gain for a master volume value: 0 at 0x4000, else -80 dB * v / 16384.
float MasterVolumeToAmp(int volume);

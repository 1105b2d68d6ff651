// A machine with parameters of every type that records what the host hands
// it at each tick.
#pragma once

#include "graph/PluginMachine.h"
#include "support/TestMachines.h"

#include <cstring>
#include <string>
#include <vector>

namespace testparams {

// Globals: Note, Word (odd offset), State Byte, Switch, Byte with noValue -1.
inline const CParamDesc gNote{ParamTypeNote, "Note", "", 1, 0x9C, 0, 0, 0};
inline const CParamDesc gWord{ParamTypeWord, "Word", "", 0, 0xFFFE, 0xFFFF, 0, 0};
inline const CParamDesc gState{ParamTypeByte, "State", "", 0, 254, 255, ParamFlagState, 10};
inline const CParamDesc gSwitch{ParamTypeSwitch, "Switch", "", 0, 1, 255, 0, 0};
inline const CParamDesc gAny{ParamTypeByte, "Any", "", 0, 255, -1, 0, 0};
// Tracks: State Byte, Word.
inline const CParamDesc tState{ParamTypeByte, "Volume", "", 0, 254, 255, ParamFlagState, 20};
inline const CParamDesc tWord{ParamTypeWord, "Data", "", 0, 0xFFFE, 0xFFFF, 0, 0};
inline const CParamDesc* const probeParams[] = {&gNote, &gWord, &gState, &gSwitch, &gAny, &tState, &tWord};

constexpr int GlobalBytes = 6;
constexpr int TrackBytes = 3;
constexpr int MaxTracks = 4;

inline const CMachineDesc probeDesc{MachineKindGenerator, 12, 0, 1, MaxTracks, 5, 2, probeParams, 0, nullptr,
                                    "Probe", "Probe", "Tests", nullptr};

struct ParamProbe : CMachinePlugin {
    uint8_t global[GlobalBytes] = {};
    uint8_t tracks[MaxTracks * TrackBytes] = {};
    std::vector<std::string> calls;
    std::vector<std::vector<uint8_t>> seenGlobal;   // the global row at each Tick
    std::vector<std::vector<uint8_t>> seenTracks;   // the track rows in use at each Tick
    int trackCount = 0;

    ParamProbe()
    {
        globalValues = global;
        trackValues = tracks;
        calls.reserve(4096);
    }
    void SetTrackCount(int count) override
    {
        trackCount = count;
        calls.push_back("SetTrackCount " + std::to_string(count));
    }
    void Tick() override
    {
        calls.push_back("Tick");
        seenGlobal.emplace_back(global, global + GlobalBytes);
        seenTracks.emplace_back(tracks, tracks + trackCount * TrackBytes);
    }
};

inline CMachinePlugin* CreateProbe() { return new ParamProbe; }

inline const CMachineType probeType{MachineKindGenerator, "Probe", nullptr, &probeDesc, &CreateProbe};

}  // namespace testparams

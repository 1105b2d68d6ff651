// In-process machine types for song, pattern and sequence tests: a probe
// generator with global and track parameters that records what it receives
// at each tick, an effect, and a finder that the song looks types up in.
#pragma once

#include "graph/MachineType.h"
#include "hostmachine/HostMachine.h"
#include "song/Song.h"

#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace songtest {

// Globals: Note, State Byte, Word. Tracks: State Byte.
inline const CParamDesc gNote{ParamTypeNote, "Note", "", 1, 0x9C, 0, 0, 0};
inline const CParamDesc gLevel{ParamTypeByte, "Level", "", 0, 254, 255, ParamFlagState, 10};
inline const CParamDesc gWord{ParamTypeWord, "Word", "", 0, 0xFFFE, 0xFFFF, 0, 0};
inline const CParamDesc tVolume{ParamTypeByte, "Volume", "", 0, 254, 255, ParamFlagState, 20};
inline const CParamDesc* const probeParams[] = {&gNote, &gLevel, &gWord, &tVolume};

constexpr int GlobalBytes = 4;  // note, level, word
constexpr int TrackBytes = 1;
constexpr int MaxTracks = 4;

struct ProbePlugin : CMachinePlugin {
    uint8_t global[GlobalBytes] = {};
    uint8_t tracks[MaxTracks * TrackBytes] = {};
    int trackCount = 0;
    int stops = 0;
    int inits = 0;
    // The global row and the first track byte at each Tick.
    std::vector<std::vector<uint8_t>> seen;
    // Runs as the host deletes the plug-in.
    std::function<void()> onDestroyed;

    ProbePlugin()
    {
        globalValues = global;
        trackValues = tracks;
        seen.reserve(1 << 12);
    }
    ~ProbePlugin() override
    {
        if (onDestroyed)
            onDestroyed();
    }
    void Init(CMachineDataReader*) override { ++inits; }
    void SetTrackCount(int count) override { trackCount = count; }
    void Stop() override { ++stops; }
    void Tick() override
    {
        std::vector<uint8_t> row(global, global + GlobalBytes);
        row.push_back(tracks[0]);
        if (seen.size() < seen.capacity())
            seen.push_back(std::move(row));
    }
    bool Render(float* buffer, int n, int) override
    {
        for (int i = 0; i < n; ++i)
            buffer[i] = 100.0f;
        return true;
    }
    // Global Note at the last tick; 0 is "no note".
    int LastNote() const { return seen.empty() ? -1 : seen.back()[0]; }
};

struct PassEffect : CMachinePlugin {
    int stops = 0;
    void Stop() override { ++stops; }
    bool Render(float*, int, int mode) override { return (mode & RenderModeInputValid) != 0; }
};

template <typename T>
CMachinePlugin* Create()
{
    return new T;
}

inline CMachineDesc PlainDesc(int kind)
{
    return CMachineDesc{kind, 12, 0, 0, 0, 0, 0, nullptr, 0, nullptr, "Test", "Test", "Tests", nullptr};
}

// The types, and the song's way of finding them by name.
struct Types : CMachineTypeFinder {
    CMachineDesc masterDesc = PlainDesc(MachineKindMaster);
    CMachineDesc probeDesc{MachineKindGenerator, 12, 0, 1, MaxTracks, 3, 1, probeParams, 0, nullptr,
                           "Probe", "Probe", "Tests", nullptr};
    CMachineDesc effectDesc = PlainDesc(MachineKindEffect);
    CMachineType master{MachineKindMaster, "Master", nullptr, &masterDesc, nullptr};
    CMachineType probe{MachineKindGenerator, "Probe", nullptr, &probeDesc, &Create<ProbePlugin>};
    CMachineType effect{MachineKindEffect, "Pass", nullptr, &effectDesc, &Create<PassEffect>};

    const CMachineType* FindMachineType(std::string_view name) const override
    {
        for (const CMachineType* type : {&master, &probe, &effect}) {
            if (type->name.size() == name.size() &&
                std::equal(name.begin(), name.end(), type->name.begin(),
                           [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
                return type;
        }
        return nullptr;
    }
};

// A song with its master, made as a new document makes it, with the
// services a test lends it.
struct TestSong {
    Types types;
    CSong song;
    explicit TestSong(const CSongServices& services = {}) : song(&types, services) { song.OnNewDocument(); }

    CHostMachine* Master() { return song.Machines().front(); }
    CHostMachine* Probe(const std::string& name) { return song.NewMachine("Probe", name); }
    CHostMachine* Effect(const std::string& name) { return song.NewMachine("Pass", name); }
    static ProbePlugin& ProbeOf(CHostMachine* machine) { return *static_cast<ProbePlugin*>(machine->GetPlugin()); }

    // One tick as the player runs it.
    void TickOnce()
    {
        ++song.tickCounter;
        song.Tick();
        Master()->TickTree();
    }
};

}  // namespace songtest

// A song of probe machines for the MIDI input tests: each probe records the
// MIDI keys it gets (and which machine was current meanwhile) and the values
// its plug-in holds at each tick.
#pragma once

#include "graph/CurrentMachine.h"
#include "graph/MachineType.h"
#include "hostmachine/HostMachine.h"
#include "midi/MidiInput.h"
#include "song/Song.h"

#include <platform/FakeMidi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace miditest {

// Globals: State Byte "Level" 0..254, Word 0..65534. Tracks: State Byte 10..200.
inline const CParamDesc gLevel{ParamTypeByte, "Level", "", 0, 254, 255, ParamFlagState, 10};
inline const CParamDesc gWord{ParamTypeWord, "Word", "", 0, 0xFFFE, 0xFFFF, 0, 0};
inline const CParamDesc tVolume{ParamTypeByte, "Volume", "", 10, 200, 255, ParamFlagState, 20};
inline const CParamDesc* const probeParams[] = {&gLevel, &gWord, &tVolume};
constexpr int MaxTracks = 2;

struct MidiKey {
    int channel, note, velocity;
    CHostMachine* current;
    bool operator==(const MidiKey&) const = default;
};

// Order in which probes got keys, across machines, while KeyLogging() is
// on (a test of thousands of keys to a hundred machines would spend its
// song-lock holds growing it).
inline std::vector<std::string>& KeyLog()
{
    static std::vector<std::string> log;
    return log;
}
inline bool& KeyLogging()
{
    static bool on = false;
    return on;
}

struct ProbePlugin : CMachinePlugin {
    uint8_t global[3] = {};
    uint8_t tracks[MaxTracks] = {};
    std::string label;
    std::vector<MidiKey> keys;
    // The plug-in's values at each tick: level, word, track 0, track 1.
    std::vector<std::vector<int>> ticks;

    ProbePlugin()
    {
        globalValues = global;
        trackValues = tracks;
    }
    void OnMidiKey(int channel, int note, int velocity) override
    {
        keys.push_back({channel, note, velocity, GetCurrentMachine()});
        if (KeyLogging())
            KeyLog().push_back(label);
    }
    void Tick() override { ticks.push_back({global[0], global[1] | global[2] << 8, tracks[0], tracks[1]}); }
    bool Render(float* buffer, int n, int) override
    {
        std::fill(buffer, buffer + n, 1.0f);
        return true;
    }
};

inline CMachinePlugin* CreateProbe() { return new ProbePlugin; }

struct Types : CMachineTypeFinder {
    CMachineDesc masterDesc{MachineKindMaster, 12, 0, 0, 0, 0, 0, nullptr, 0, nullptr, "M", "M", "Tests", nullptr};
    CMachineDesc probeDesc{MachineKindGenerator, 12, 0, 1, MaxTracks, 2, 1, probeParams, 0, nullptr,
                           "Probe", "Probe", "Tests", nullptr};
    CMachineType master{MachineKindMaster, "Master", nullptr, &masterDesc, nullptr};
    CMachineType probe{MachineKindGenerator, "Probe", nullptr, &probeDesc, &CreateProbe};

    const CMachineType* FindMachineType(std::string_view name) const override
    {
        for (const CMachineType* type : {&master, &probe}) {
            if (type->name.size() == name.size() &&
                std::equal(name.begin(), name.end(), type->name.begin(),
                           [](char a, char b) { return std::tolower(a) == std::tolower(b); }))
                return type;
        }
        return nullptr;
    }
};

struct TestSong {
    Types types;
    CSong song{&types};
    TestSong() { song.OnNewDocument(); }

    CHostMachine* Master() { return song.Machines().front(); }
    // Labelled under the song lock: the MIDI input reads the label from then on.
    CHostMachine* Probe(const std::string& name)
    {
        if (!song.Lock())
            return nullptr;
        CHostMachine* machine = song.NewMachine("Probe", name);
        if (machine)
            ProbeOf(machine).label = name;
        song.Unlock();
        return machine;
    }
    static ProbePlugin& ProbeOf(CHostMachine* machine) { return *static_cast<ProbePlugin*>(machine->GetPlugin()); }
    // Removes a machine as the editor does; the song drops its bindings.
    bool Remove(CHostMachine* machine) { return song.RemoveMachine(machine); }

    // One tick as the player runs it.
    void TickOnce()
    {
        ASSERT_TRUE(song.LockForPlayer());
        ++song.tickCounter;
        song.Tick();
        Master()->TickTree();
        song.Unlock();
    }
};

// A MIDI input over a fake port that the test feeds, attached to a song
// (made before it), which tells it of the machines that go.
struct FakeInput {
    platform::FakeMidiIn* port;
    CMidiInput input;

    explicit FakeInput(CSongGraph* song, std::vector<std::string> ports = {"Keys", "Pads"})
        : FakeInput(std::make_unique<platform::FakeMidiIn>(std::move(ports)), song)
    {
    }
    ~FakeInput()
    {
        if (attached)
            attached->SetMidiInput(nullptr);
    }
    // Delivers one message as the MIDI thread would and waits until it has
    // been handed out.
    void Send(uint8_t status, uint8_t data1, uint8_t data2)
    {
        ASSERT_TRUE(port->Deliver(status, data1, data2));
        ASSERT_TRUE(input.WaitUntilHandled(std::chrono::seconds(10)));
    }

private:
    FakeInput(std::unique_ptr<platform::FakeMidiIn> fake, CSongGraph* song)
        : port(fake.get()), input(std::move(fake), song), attached(song)
    {
        if (attached)
            attached->SetMidiInput(&input);
    }

    CSongGraph* attached;
};

}  // namespace miditest

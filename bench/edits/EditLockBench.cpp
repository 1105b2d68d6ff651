// How long structural edits hold the song lock: the player waits that long
// for its next block. Each benchmark runs one edit (and its undoing) per
// iteration on a 16-track generator with a 65535-row pattern (a 4-Mi-sample
// wave for the levels); the counters are the song lock's holds in
// milliseconds (outer holds on the editor's thread, timed by the song
// itself; see Holds). The time per iteration is the whole edit, most of which should
// lie outside the lock. The goal: every hold under 0.1 ms.
#include "core/edits/MachineEdits.h"
#include "core/edits/PatternEdits.h"
#include "core/edits/WaveEdits.h"
#include "core/session/ChangeStream.h"
#include "core/session/MachineEditorStates.h"

#include <graph/MachineType.h>
#include <graph/MasterMachine.h>
#include <hostmachine/HostMachine.h>
#include <pattern/Pattern.h>
#include <player/Playback.h>
#include <song/Song.h>
#include <wave/Wave.h>
#include <wave/WaveTable.h>

#include "../support/BenchMachines.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int LongRows = 65535;
constexpr int Tracks = 16;

// The song's own lock, timed from the outer Lock to its Unlock.
struct TimedSong : CSong {
    int depth = 0;
    Clock::time_point since;
    double longestMs = 0.0;

    bool Lock() override
    {
        if (!CSong::Lock())
            return false;
        if (depth++ == 0)
            since = Clock::now();
        return true;
    }
    void Unlock() override
    {
        if (depth > 0 && --depth == 0)
            longestMs = std::max(longestMs, std::chrono::duration<double, std::milli>(Clock::now() - since).count());
        CSong::Unlock();
    }
    // The longest hold while edit runs.
    template <typename Edit>
    double Longest(Edit edit)
    {
        longestMs = 0.0;
        edit();
        return longestMs;
    }
};

// A generator of a tracker's shape: a global byte; per track a note, an
// instrument, a volume and a word of effect.
const CParamDesc Volume{ParamTypeByte, "Volume", "", 0, 0xFE, 0xFF, ParamFlagState, 0x80};
const CParamDesc Note{ParamTypeNote, "Note", "", 1, 0x9C, 0, 0, 0};
const CParamDesc Instrument{ParamTypeByte, "Instrument", "", 1, 0xC8, 0, ParamFlagWave, 0};
const CParamDesc TrackVolume{ParamTypeByte, "Volume", "", 0, 0x80, 0xFF, 0, 0};
const CParamDesc Effect{ParamTypeWord, "Effect", "", 0, 0xFFFE, 0xFFFF, 0, 0};
const CParamDesc* const Params[] = {&Volume, &Note, &Instrument, &TrackVolume, &Effect};
const CMachineDesc TrackerDesc{MachineKindGenerator, 12, 0, 1, Tracks, 1, 4, Params, 0, nullptr,
                               "Bench Tracker", "Tracker", "", nullptr};
struct TrackerPlugin : benchmachines::Oscillator {
    uint8_t globals[1] = {};
    uint8_t tracks[Tracks * 5] = {};
    TrackerPlugin()
    {
        globalValues = globals;
        trackValues = tracks;
    }
};
const CMachineType TrackerType{MachineKindGenerator, "Bench Tracker", nullptr, &TrackerDesc,
                               [] { return static_cast<CMachinePlugin*>(new TrackerPlugin); }};
const CMachineDesc EffectDesc = benchmachines::Desc(MachineKindEffect);
const CMachineType EffectType{MachineKindEffect, "Bench Effect", nullptr, &EffectDesc,
                              [] { return static_cast<CMachinePlugin*>(new benchmachines::Filter); }};

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "edit_lock_bench: %s\n", what);
    std::abort();
}

struct Studio {
    TimedSong song;
    CChangeStream changes;
    CMachineEdits machines{song, changes};
    CMachineEditorStates states;
    CPatternEdits patterns{song, machines, states, changes};
    CHostMachine* tracker = nullptr;
    CHostMachine* effect = nullptr;

    Studio()
    {
        if (!song.CreateMachine(MasterMachineType(), "Master"))
            Fail("no master");
        tracker = song.NewMachine(TrackerType, "Lead");
        effect = song.NewMachine(EffectType, "Echo");
        if (!tracker || !effect)
            Fail("no machines");
        if (tracker->SetTrackCount(Tracks) != Tracks)
            Fail("no tracks");
    }
    ~Studio() { song.NewSong(); }
};

// Each edit's longest hold per run: the longest of the run as <edit>_ms,
// the median as <edit>_median_ms. On a loaded machine the longest includes
// the times the editor's thread was preempted while it held the lock; the
// median is what the edit itself costs the player.
struct Holds {
    benchmark::State& state;
    std::map<std::string, std::vector<double>> seen;

    void Add(const char* name, double ms) { seen[name].push_back(ms); }
    ~Holds()
    {
        for (auto& [name, holds] : seen) {
            std::sort(holds.begin(), holds.end());
            state.counters[name + "_ms"] = holds.back();
            state.counters[name + "_median_ms"] = holds[holds.size() / 2];
        }
    }
};

void BM_NewAndRemoveLongPattern(benchmark::State& state)
{
    Studio s;
    Holds holds{state, {}};
    for (auto _ : state) {
        CPattern* pattern = nullptr;
        holds.Add("new", s.song.Longest([&] { pattern = s.patterns.NewPattern(s.tracker, "long", LongRows); }));
        holds.Add("copy", s.song.Longest([&] { s.patterns.NewPatternCopy(pattern, "copy"); }));
        holds.Add("remove", s.song.Longest([&] {
                   s.patterns.RemovePattern(pattern);
                   s.patterns.RemovePattern(s.tracker->FindPattern("copy"));
               }));
    }
}
BENCHMARK(BM_NewAndRemoveLongPattern)->Unit(benchmark::kMillisecond);

void BM_PatternLength(benchmark::State& state)
{
    Studio s;
    Holds holds{state, {}};
    CPattern* pattern = s.patterns.NewPattern(s.tracker, "p", 64);
    for (auto _ : state) {
        holds.Add("grow", s.song.Longest([&] { s.patterns.SetPatternLength(pattern, LongRows); }));
        holds.Add("shrink", s.song.Longest([&] { s.patterns.SetPatternLength(pattern, 64); }));
    }
}
BENCHMARK(BM_PatternLength)->Unit(benchmark::kMillisecond);

void BM_TrackCount(benchmark::State& state)
{
    Studio s;
    Holds holds{state, {}};
    s.patterns.NewPattern(s.tracker, "p", LongRows);
    for (auto _ : state) {
        holds.Add("to1", s.song.Longest([&] { s.tracker->SetTrackCount(1); }));
        holds.Add("to16", s.song.Longest([&] { s.tracker->SetTrackCount(Tracks); }));
    }
}
BENCHMARK(BM_TrackCount)->Unit(benchmark::kMillisecond);

void BM_InputColumns(benchmark::State& state)
{
    Studio s;
    Holds holds{state, {}};
    // The effect's patterns get a column per connection; a source that comes
    // back finds its detached column, so each connection is a new machine's.
    for (int p = 0; p < 4; ++p)
        s.patterns.NewPattern(s.effect, std::string(1, static_cast<char>('a' + p)), LongRows);
    int made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CHostMachine* source = s.song.NewMachine(TrackerType, "Source " + std::to_string(++made));
        if (!source)
            Fail("no source");
        state.ResumeTiming();
        bool connected = false;
        holds.Add("connect", s.song.Longest([&] {
            connected = s.machines.Connect(source, s.effect, ConnectionPanCentre);
        }));
        if (!connected)
            Fail("no connection");
        holds.Add("disconnect", s.song.Longest([&] { s.machines.Disconnect(source, s.effect); }));
    }
}
BENCHMARK(BM_InputColumns)->Unit(benchmark::kMillisecond)->Iterations(64);

void BM_NewAndRemoveMachine(benchmark::State& state)
{
    // A 16-track generator with a long pattern, feeding the effect, whose
    // long pattern holds its input column.
    Studio s;
    Holds holds{state, {}};
    s.patterns.NewPattern(s.effect, "fx", LongRows);
    for (auto _ : state) {
        CHostMachine* machine = nullptr;
        holds.Add("new", s.song.Longest([&] { machine = s.machines.AddMachine(TrackerType, "Gone", 0.0f, 0.0f); }));
        state.PauseTiming();
        if (!machine || machine->SetTrackCount(Tracks) != Tracks || !s.patterns.NewPattern(machine, "p", LongRows) ||
            !s.machines.Connect(machine, s.effect, ConnectionPanCentre))
            Fail("no machine to remove");
        state.ResumeTiming();
        holds.Add("remove", s.song.Longest([&] { s.machines.RemoveMachine(machine); }));
    }
}
BENCHMARK(BM_NewAndRemoveMachine)->Unit(benchmark::kMillisecond)->Iterations(32);

void BM_PasteWholePattern(benchmark::State& state)
{
    Studio s;
    Holds holds{state, {}};
    CPattern* pattern = s.patterns.NewPattern(s.tracker, "p", LongRows);
    std::vector<PatternCellWrite> cells;
    for (int t = 0; t < Tracks; ++t)
        for (int r = 0; r < LongRows; ++r)
            cells.push_back({r, ParameterGroupTrack, t, 0, 0x30 + (r + t) % 64});
    for (auto _ : state)
        holds.Add("paste", s.song.Longest([&] { s.patterns.SetValues(pattern, cells, true); }));
}
BENCHMARK(BM_PasteWholePattern)->Unit(benchmark::kMillisecond);

void BM_WaveLevels(benchmark::State& state)
{
    Studio s;
    Holds holds{state, {}};
    CWaveEdits waves(s.song, s.machines, s.changes);
    constexpr int Samples = 1 << 22;  // 4 Mi samples, about 95 s at 44.1 kHz
    for (auto _ : state) {
        s.song.GetWaveTable().AllocWave(0, Samples, "long");
        holds.Add("grow", s.song.Longest([&] { waves.ResizeLayer(0, 0, 2 * Samples); }));
        holds.Add("shrink", s.song.Longest([&] { waves.ResizeLayer(0, 0, Samples); }));
        holds.Add("delete", s.song.Longest([&] { waves.DeleteLevel(0, 0); }));
    }
}
BENCHMARK(BM_WaveLevels)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

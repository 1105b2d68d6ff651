// Speed of the tracker machine: voice-samples per second, the real-time
// factor of a full machine, and its cost per voice-sample against the
// resampler alone on the same voices.
#include "FakeHost.h"
#include "TrackerDescription.h"
#include "TrackerMachine.h"

#include <benchmark/benchmark.h>
#include <sigkit/sigkit.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using fakehost::OfflinePlayer;
using tracker::CTrackerMachine;

// A linear congruential step with a fixed seed, keeping the top 16 bits, so every run gets the
// same noise.
std::vector<int16_t> Noise(int n) {
    std::vector<int16_t> s(static_cast<size_t>(n));
    uint32_t r = 12345;
    for (auto& v : s) {
        r = r * 1664525u + 1013904223u;
        v = static_cast<int16_t>(r >> 16);
    }
    return s;
}

// One machine playing `tracks` looped notes a semitone apart.
struct PlayingMachine {
    CTrackerMachine machine;
    OfflinePlayer player;
    std::vector<float> block = std::vector<float>(256);
    // The machine is declared before the player, so it already exists when the player is built on
    // it.
    PlayingMachine(int tracks, bool interpolate) : player(machine, tracker::TrackerDescription, tracks) {
        player.SetAttribute(tracker::AttributeInterpolation, interpolate ? 1 : 0);
        player.host.AddWave(1, Noise(65536), 0x41, 44100, true);
        std::vector<std::vector<uint8_t>> rows;
        for (int t = 0; t < tracks; ++t) {
            // Tracks climb a semitone at a time and move up an octave every 12: track 13 gets
            // semitone 2 of octave 5, a note byte of 5*16+2 = 82.
            int semitone = 1 + (t % 12), octave = 4 + t / 12;
            rows.push_back({static_cast<uint8_t>(octave * 16 + semitone), 1, 128, 0, 0});
        }
        player.ResetRows();
        // Each row is five bytes, so track t's values start at trackValues + 5*t, where the Tick
        // below reads them.
        for (size_t t = 0; t < rows.size(); ++t) std::copy(rows[t].begin(), rows[t].end(), machine.trackValues + 5 * t);
        machine.Tick();
    }
    // One tick of the player: empty rows, Tick, then 256-sample blocks.
    void PlayTick() {
        player.ResetRows();
        machine.Tick();
        int perTick = player.timing.samplesPerTick;
        // posInTick tells the machine where each block starts; the last block is shorter, so 600
        // samples per tick would give blocks of 256, 256 and 88.
        for (int pos = 0; pos < perTick; pos += 256) {
            player.timing.posInTick = pos;
            int n = std::min(256, perTick - pos);
            machine.Render(block.data(), n, RenderModeNotThru);
        }
        benchmark::DoNotOptimize(block.data());
    }
};

void BM_VoiceSamples(benchmark::State& state) {
    int voices = static_cast<int>(state.range(0));
    bool interpolate = state.range(1) != 0;
    std::vector<std::unique_ptr<PlayingMachine>> machines;
    // A machine holds at most 16 tracks: 32 voices become two machines of 16, 4 voices one machine
    // of 4.
    for (int left = voices; left > 0; left -= 16)
        machines.push_back(std::make_unique<PlayingMachine>(std::min(left, 16), interpolate));
    for (auto _ : state)
        for (auto& m : machines) m->PlayTick();
    // Items are iterations times the first machine's samples per tick times voices; kIsRate
    // divides the counter by elapsed time.
    int64_t perTick = machines[0]->player.timing.samplesPerTick;
    state.SetItemsProcessed(state.iterations() * perTick * voices);
    state.counters["voice_samples_per_s"] =
        benchmark::Counter(double(state.iterations() * perTick * voices), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VoiceSamples)->ArgsProduct({{1, 4, 16, 32}, {0, 1}})->ArgNames({"voices", "interp"});

void BM_RealTimeFactor16Tracks(benchmark::State& state) {
    PlayingMachine m(16, true);
    for (auto _ : state) m.PlayTick();
    // One tick of sound per iteration, turned into seconds at 44100 samples a second.
    double audioSeconds = double(state.iterations()) * m.player.timing.samplesPerTick / 44100.0;
    // Seconds of sound made per second of processor time.
    state.counters["realtime_factor"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RealTimeFactor16Tracks);

// The machine against DSP_Resample alone on the same 16 voices, timed in
// turns inside the same run so both see the same machine state.
void BM_CostAgainstResampler(benchmark::State& state) {
    bool interpolate = state.range(0) != 0;
    PlayingMachine m(16, interpolate);
    const CWaveLayer* layer = m.player.host.GetWaveLayer(1, 0);
    struct Voice { CResamplerState state; CResamplerParams params; };
    std::vector<Voice> voices;
    for (int t = 0; t < 16; ++t) {
        // Pitch ratio of t semitones split into a whole step and a fraction: t = 7 gives 1.498, so
        // step 1 and 0.498 of ResamplerFractionOne; t = 12 gives step 2, fraction 0.
        double s = std::exp2(t / 12.0);
        Voice v{};
        v.state.active = 1;
        v.state.amplitude = 1.0f;
        v.params.samples = layer->samples;
        v.params.end = layer->loopEnd;
        v.params.loopStart = layer->loopStart;
        v.params.step = static_cast<int>(s);
        v.params.stepFraction = static_cast<int>((s - v.params.step) * ResamplerFractionOne);
        v.params.interpolate = interpolate ? 1 : 0;
        v.params.amplitudeMode = ResamplerAmpUnity;
        // Only voice 0 steps exactly one sample at a time.
        v.params.resampleNeeded = t != 0;
        v.params.alwaysOne = 1;
        voices.push_back(v);
    }
    std::vector<float> buf(256);
    using Clock = std::chrono::steady_clock;
    Clock::duration machineTime{}, resamplerTime{};
    int perTick = m.player.timing.samplesPerTick;
    for (auto _ : state) {
        auto t0 = Clock::now();
        m.PlayTick();
        auto t1 = Clock::now();
        // The same block sizes as PlayTick, each block zeroed before all 16 voices are written
        // into it.
        for (int pos = 0; pos < perTick; pos += 256) {
            int n = std::min(256, perTick - pos);
            DSP_Zero(buf.data(), static_cast<unsigned long>(n));
            for (Voice& v : voices) DSP_Resample(buf.data(), n, v.state, v.params);
        }
        benchmark::DoNotOptimize(buf.data());
        auto t2 = Clock::now();
        // Both times are summed over every iteration, so the ratio below compares totals.
        machineTime += t1 - t0;
        resamplerTime += t2 - t1;
    }
    double voiceSamples = double(state.iterations()) * perTick * 16;
    double machineNs = std::chrono::duration<double, std::nano>(machineTime).count() / voiceSamples;
    double resamplerNs = std::chrono::duration<double, std::nano>(resamplerTime).count() / voiceSamples;
    state.counters["machine_ns_per_voice_sample"] = machineNs;
    state.counters["resampler_ns_per_voice_sample"] = resamplerNs;
    state.counters["cost_ratio"] = machineNs / resamplerNs;  // target: at most 1.25
}
BENCHMARK(BM_CostAgainstResampler)->Arg(0)->Arg(1)->ArgName("interp");

}  // namespace

BENCHMARK_MAIN();

// The signal analysis: the transform against a plain DFT, the scope and the
// spectrum's bands from tables, a steady tone whose peak does not move with
// its phase, and the tap fed by the player.
#include "SessionTestSupport.h"

#include "core/analysis/AnalysisMath.h"
#include "core/analysis/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

using namespace analysis;

namespace {

constexpr double Pi = 3.14159265358979;

// Driver callbacks of at most 256 frames until n frames are played.
void Play(SessionFixture& f, int n)
{
    for (int done = 0; done < n; done += 256)
        f.Render(std::min(256, n - done));
}

std::vector<float> Sine(double frequency, double rate, double phase, double amplitude)
{
    std::vector<float> samples(Samples);
    for (int i = 0; i < Samples; ++i)
        samples[i] = static_cast<float>(amplitude * std::sin(2 * Pi * frequency * i / rate + phase));
    return samples;
}

TEST(AnalysisMath, TransformMatchesAPlainDft)
{
    std::vector<std::complex<float>> data(Samples);
    for (int i = 0; i < Samples; ++i)
        data[i] = {static_cast<float>(1000.0 * std::sin(i * 0.37) + 300.0 * std::cos(i * 1.91) + (i % 7) * 20.0),
                   0.0f};
    const std::vector<std::complex<float>> input = data;
    FFT(data.data(), Samples, 1);
    double worst = 0.0;
    for (int k = 0; k < Samples; ++k) {
        std::complex<double> sum = 0.0;
        for (int j = 0; j < Samples; ++j)
            sum += std::complex<double>(input[j]) * std::polar(1.0, 2 * Pi * j * k / Samples);
        sum /= Samples;
        worst = std::max(worst, std::abs(sum - std::complex<double>(data[k])));
    }
    EXPECT_LT(worst, 2e-3);
}

TEST(AnalysisMath, ScopeTrace)
{
    const int h = 130;
    std::vector<float> samples(Samples, 0.0f);
    struct Case {
        int point;
        float sample;
        int y;
    } cases[] = {
        {0, 0.0f, 65},       {1, 32767.0f, 129},  {2, -32768.0f, 0},  {3, 16384.0f, 97},
        {4, -16384.0f, 33},  {5, 1e9f, 129},      {6, -1e9f, 0},      {7, 503.0f, 65},
        {8, 505.0f, 66},     {9, -505.0f, 64},
    };
    for (const Case& c : cases) {
        samples[2 * c.point] = c.sample;
        samples[2 * c.point + 1] = 9999.0f;  // odd samples are not drawn
    }
    samples[2 * 10] = std::nanf("");
    int y[ScopePoints];
    ScopeTrace(samples.data(), h, y);
    for (const Case& c : cases)
        EXPECT_EQ(y[c.point], c.y) << c.sample;
    EXPECT_EQ(y[10], 65);
    EXPECT_EQ(y[511], 65);
}

TEST(AnalysisMath, BandsRiseAtOnceAndFallByFour)
{
    const int h = 130;
    uint8_t peaks[Bands] = {};
    // A constant of 1024 reaches the top of band 0 and nothing else.
    const std::vector<float> dc(Samples, 1024.0f);
    UpdateBandPeaks(dc.data(), h, peaks);
    EXPECT_EQ(peaks[0], h - 1);
    EXPECT_EQ(*std::max_element(peaks + 1, peaks + Bands), 0);
    const std::vector<float> silence(Samples, 0.0f);
    for (int picture = 1; picture <= 40; ++picture) {
        UpdateBandPeaks(silence.data(), h, peaks);
        EXPECT_EQ(peaks[0], std::max(h - 1 - 4 * picture, 0)) << picture;
    }
    EXPECT_EQ(DisplayHeight(300), 255);
    EXPECT_EQ(DisplayHeight(130), 130);
}

// 441 Hz at 44100 Hz lies at transform value 10.24: band 5. Its height
// must not swing with the phase the ring happens to start at (a level that
// stays below the top of the display, so a swing would show).
TEST(AnalysisMath, ASteadyToneKeepsItsPeakWhateverItsPhase)
{
    const int h = 255;
    std::vector<int> heights;
    for (int step = 0; step < 16; ++step) {
        uint8_t peaks[Bands] = {};
        const std::vector<float> tone = Sine(441.0, 44100.0, step * Pi / 8, 2000.0);
        UpdateBandPeaks(tone.data(), h, peaks);
        const int top = static_cast<int>(std::max_element(peaks, peaks + Bands) - peaks);
        EXPECT_EQ(top, 5) << "phase step " << step;
        heights.push_back(peaks[5]);
    }
    const auto [low, high] = std::minmax_element(heights.begin(), heights.end());
    // The real part alone would swing from 0 to the full height; the
    // magnitude moves only by the leak of the mirrored frequency.
    EXPECT_GT(*low, 200);
    EXPECT_LE(*high - *low, 6);
}

// The tap as the player feeds it: blocks of any length fill the ring, each
// full ring is told once until taken, the newest ring wins, silence comes
// as zeros, and a closed tap feeds nothing.
TEST(SignalAnalysis, ThePlayerFeedsTheAnalysedMachinesOutput)
{
    SessionFixture f;
    CHostMachine* probe = f.Add("Test Probe", "Probe");
    ASSERT_TRUE(f.session->Machines().Connect(probe, f.Master(), 16384));
    CSignalAnalysis& tap = f.session->Analysis();
    int told = 0;
    const int listening = f.session->Changes().Subscribe([&](const SongChange& change) {
        if (change.kind == ChangeKind::AnalysisReady)
            ++told;
    });
    tap.Open(f.Song(), probe);
    for (int n : {100, 256, 256, 256})
        f.Render(n);
    f.session->Changes().Drain();
    EXPECT_EQ(told, 0);  // 868 samples: not yet a full ring
    f.Render(156);
    Play(f, 1024 * 2);  // two more rings: told once
    f.session->Changes().Drain();
    EXPECT_EQ(told, 1);
    float samples[Samples];
    ASSERT_TRUE(tap.TakeSamples(samples));
    EXPECT_EQ(samples[0], 6400.0f);  // Level 0x40 plays 64 * 100
    EXPECT_EQ(samples[Samples - 1], 6400.0f);
    EXPECT_FALSE(tap.TakeSamples(samples));

    // The machine muted: the ring fills with zeros.
    f.session->Machines().SetMute(probe, true);
    Play(f, 1024);
    f.session->Changes().Drain();
    EXPECT_EQ(told, 2);
    ASSERT_TRUE(tap.TakeSamples(samples));
    EXPECT_EQ(*std::max_element(samples, samples + Samples), 0.0f);

    tap.Close(f.Song());
    Play(f, 1024 * 2);
    f.session->Changes().Drain();
    EXPECT_EQ(told, 2);
    f.session->Changes().Unsubscribe(listening);
}

// A machine removed while it is analysed is tapped no more: the player
// never feeds a ring from a machine that has gone.
TEST(SignalAnalysis, ARemovedMachineIsNoLongerTapped)
{
    SessionFixture f;
    CHostMachine* probe = f.Add("Test Probe", "Probe");
    ASSERT_TRUE(f.session->Machines().Connect(probe, f.Master(), 16384));
    CSignalAnalysis& tap = f.session->Analysis();
    tap.Open(f.Song(), probe);
    Play(f, 1024);
    float samples[Samples];
    ASSERT_TRUE(tap.TakeSamples(samples));
    ASSERT_TRUE(f.session->Machines().RemoveMachine(probe));
    EXPECT_EQ(f.Song().GetAnalysedMachine(), nullptr);
    Play(f, 1024 * 3);
    EXPECT_FALSE(tap.TakeSamples(samples));
    tap.Close(f.Song());
}

// A ring the player finished for the machine analysed before is not shown
// for the one analysed now.
TEST(SignalAnalysis, ARingOfTheMachineAnalysedBeforeIsNotShown)
{
    SessionFixture f;
    CHostMachine* probe = f.Add("Test Probe", "Probe");
    CHostMachine* sine = f.Add("Test Sine", "Sine");
    ASSERT_TRUE(f.session->Machines().Connect(probe, f.Master(), 16384));
    ASSERT_TRUE(f.session->Machines().Connect(sine, f.Master(), 16384));
    CSignalAnalysis& tap = f.session->Analysis();
    tap.Open(f.Song(), probe);
    Play(f, 1024);
    tap.Open(f.Song(), sine);
    float samples[Samples];
    EXPECT_FALSE(tap.TakeSamples(samples));
    Play(f, 1024);
    ASSERT_TRUE(tap.TakeSamples(samples));
    EXPECT_NE(samples[0], samples[Samples / 3]);  // the sine's ring, not the probe's level
    tap.Close(f.Song());
}

// The Test Sine machine through the player and the tap: the spectrum's peak
// is band 5 whatever block the ring starts at.
TEST(SignalAnalysis, ASinePlayedByAMachinePeaksInItsBand)
{
    SessionFixture f;
    CHostMachine* sine = f.Add("Test Sine", "Sine");
    ASSERT_TRUE(f.session->Machines().Connect(sine, f.Master(), 16384));
    CSignalAnalysis& tap = f.session->Analysis();
    tap.Open(f.Song(), sine);
    for (int ring = 0; ring < 12; ++ring) {
        Play(f, 100 + 37 * ring);  // a ring starts at another phase each time
        Play(f, 1024);
        float samples[Samples];
        ASSERT_TRUE(tap.TakeSamples(samples)) << ring;
        uint8_t peaks[Bands] = {};
        UpdateBandPeaks(samples, 255, peaks);
        EXPECT_EQ(std::max_element(peaks, peaks + Bands) - peaks, 5) << ring;
    }
    tap.Close(f.Song());
}

}  // namespace

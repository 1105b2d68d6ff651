// The machine libraries the editor tests create and play, built from the
// SDK header alone. One source makes two generators (the second bare: no
// parameters, no attributes, no commands), a third generator whose words sit
// at odd offsets of its rows ("Test Words", TEST_MACHINE_WORDS) and two
// effects (mono and stereo output), chosen at build time; "Test Twin" has
// the words' rows but describes itself under the name of "Test Probe"
// (TEST_MACHINE_DESC_NAME), as two libraries of one name may. What the plug-in
// received at its last tick can be read back through ProbeLastValues, so a
// test sees a value reach the plug-in.
#include <quom/MachineInterface.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>

#ifndef TEST_MACHINE_NAME
#define TEST_MACHINE_NAME "Test Probe"
#endif
#ifndef TEST_MACHINE_DESC_NAME
#define TEST_MACHINE_DESC_NAME TEST_MACHINE_NAME
#endif
// "Test Heavy" names a long author, as some machines do.
#ifndef TEST_MACHINE_AUTHOR
#define TEST_MACHINE_AUTHOR "Quom tests"
#endif
#ifndef TEST_MACHINE_SHORT
#define TEST_MACHINE_SHORT "Probe"
#endif
#ifndef TEST_MACHINE_KIND
#define TEST_MACHINE_KIND MachineKindGenerator
#endif
#ifndef TEST_MACHINE_FLAGS
#define TEST_MACHINE_FLAGS 0
#endif
#ifndef TEST_MACHINE_BARE
#define TEST_MACHINE_BARE 0
#endif
// "Test Tracks": the probe's track parameter alone, no globals, and tracks
// from 0 on.
#ifndef TEST_MACHINE_TRACKS_ONLY
#define TEST_MACHINE_TRACKS_ONLY 0
#endif
// What a generator plays at Level l: 0 the constant l * 100; 1 noise of its
// own sequence, beyond the 16-bit range at times and with quarter fractions;
// 2 a 441 Hz sine of amplitude l * 100.
#ifndef TEST_MACHINE_SIGNAL
#define TEST_MACHINE_SIGNAL 0
#endif
// Busy work per rendered sample, for a machine that costs time.
#ifndef TEST_MACHINE_WORK
#define TEST_MACHINE_WORK 0
#endif

namespace {

#ifndef TEST_MACHINE_WORDS
// Globals: Note, Level (State byte), Wide (State word); tracks: Volume.
const CParamDesc noteParam{ParamTypeNote, "Note", "Note", 1, 0x9C, NoteNone, 0, 0};
const CParamDesc levelParam{ParamTypeByte, "Level", "Level of the output", 0, 0xFE, 0xFF, ParamFlagState, 0x40};
const CParamDesc wideParam{ParamTypeWord, "Wide", "A word value", 0, 0xFFFE, 0xFFFF, ParamFlagState, 0x1000};
const CParamDesc volumeParam{ParamTypeByte, "Volume", "Track volume", 0, 0x80, 0xFF, ParamFlagState, 0x80};
const CParamDesc* const parameters[] = {&noteParam, &levelParam, &wideParam, &volumeParam};
constexpr int GlobalParameters = 3;
constexpr int TrackParameters = 1;
constexpr int GlobalBytes = 4;  // note, level, wide (2)
constexpr int TrackBytes = 1;
constexpr int LevelAt = 1, WideAt = 2, VolumeAt = 0;
#else
// Globals: Gate (switch), Pitch (word at offset 1), Mode (State byte, read
// as the level); tracks: Note, Sample (a wave number in a word at offset 1),
// Level (read as the volume).
const CParamDesc gateParam{ParamTypeSwitch, "Gate", "Gate", 0, 1, SwitchNoValue, 0, 0};
const CParamDesc pitchParam{ParamTypeWord, "Pitch", "Pitch", 0, 0xFFFE, 0xFFFF, ParamFlagState, 0x1000};
const CParamDesc modeParam{ParamTypeByte, "Mode", "Mode", 0, 0x7F, 0xFF, ParamFlagState, 0x40};
const CParamDesc trackNoteParam{ParamTypeNote, "Note", "Note", 1, 0x9C, NoteNone, 0, 0};
const CParamDesc sampleParam{ParamTypeWord, "Sample", "Sample wave", 1, 200, 0, ParamFlagWave, 0};
const CParamDesc trackLevelParam{ParamTypeByte, "Level", "Track level", 0, 0x80, 0xFF, ParamFlagState, 0x80};
const CParamDesc* const parameters[] = {&gateParam,      &pitchParam,  &modeParam,
                                        &trackNoteParam, &sampleParam, &trackLevelParam};
constexpr int GlobalParameters = 3;
constexpr int TrackParameters = 3;
constexpr int GlobalBytes = 4;  // gate, pitch (2), mode
constexpr int TrackBytes = 4;   // note, sample (2), level
constexpr int LevelAt = 3, WideAt = 1, VolumeAt = 3;
#endif
constexpr int MaxTracks = 4;

const CAttributeDesc gainAttribute{"Gain", 0, 100, 50};
const CAttributeDesc modeAttribute{"Mode", 0, 3, 0};
const CAttributeDesc* const attributes[] = {&gainAttribute, &modeAttribute};

#if TEST_MACHINE_BARE
const CMachineDesc description{TEST_MACHINE_KIND, QUOM_MACHINE_INTERFACE_VERSION, TEST_MACHINE_FLAGS, 0, 0, 0, 0,
                               parameters, 0, attributes, TEST_MACHINE_DESC_NAME, TEST_MACHINE_SHORT, TEST_MACHINE_AUTHOR, nullptr};
#elif TEST_MACHINE_TRACKS_ONLY
const CMachineDesc description{TEST_MACHINE_KIND, QUOM_MACHINE_INTERFACE_VERSION, TEST_MACHINE_FLAGS, 0, MaxTracks, 0,
                               TrackParameters, parameters + GlobalParameters, 2, attributes, TEST_MACHINE_DESC_NAME,
                               TEST_MACHINE_SHORT, TEST_MACHINE_AUTHOR, nullptr};
#else
const CMachineDesc description{TEST_MACHINE_KIND, QUOM_MACHINE_INTERFACE_VERSION, TEST_MACHINE_FLAGS, 1, MaxTracks,
                               GlobalParameters, TrackParameters, parameters, 2, attributes, TEST_MACHINE_DESC_NAME,
                               TEST_MACHINE_SHORT,
                               TEST_MACHINE_AUTHOR, "First command\n\nSecond command"};
#endif

// What the last tick of any machine of this library received, for tests.
std::atomic<int> lastLevel{-1};
std::atomic<int> lastWide{-1};
std::atomic<int> lastVolume{-1};
std::atomic<int> applyCount{0};
std::atomic<int> lastGain{-1};
std::atomic<int> commandCount{0};
std::atomic<int> lastCommand{-1};
std::atomic<int> lastRate{-1};

class TestMachine : public CMachinePlugin {
public:
    TestMachine()
    {
        globalValues = global;
        trackValues = tracks;
        attributeValues = attributeStore;
    }
    void ApplyAttributes() override
    {
        applyCount.fetch_add(1);
        lastGain.store(attributeStore[0]);
    }
    void Tick() override
    {
        if (global[LevelAt] != 0xFF) {
            level = global[LevelAt];
            lastLevel.store(level);
        }
        int wide = global[WideAt] | (global[WideAt + 1] << 8);
        if (wide != 0xFFFF)
            lastWide.store(wide);
        if (tracks[VolumeAt] != 0xFF)
            lastVolume.store(tracks[VolumeAt]);
        if (timingInfo)
            lastRate.store(timingInfo->samplesPerSecond);
    }
    bool Render(float* buffer, int n, int mode) override
    {
        if (TEST_MACHINE_KIND == MachineKindGenerator) {
            for (int i = 0; i < n; ++i)
                buffer[i] = NextSample();
            Work(n);
            return level != 0;
        }
        return (mode & RenderModeInputValid) != 0;
    }
    bool RenderMonoToStereo(const float* input, float* output, int n, int mode) override
    {
        for (int i = 0; i < n; ++i)
            output[2 * i] = output[2 * i + 1] = input[i];
        return (mode & RenderModeInputValid) != 0;
    }
    void RunCommand(int index) override
    {
        commandCount.fetch_add(1);
        lastCommand.store(index);
    }
    const char* GetValueText(int parameter, int value) override
    {
        // Level as a percentage, the track Volume (numbered after the three
        // globals) with a "v"; the others get the host's plain number.
        if (parameter == 1)
            std::snprintf(text, sizeof text, "%d%%", value * 100 / 0xFE);
        else if (parameter == 3)
            std::snprintf(text, sizeof text, "v%d", value);
        else
            return nullptr;
        return text;
    }

private:
    float NextSample()
    {
        if (TEST_MACHINE_SIGNAL == 1) {
            noise = noise * 1664525u + 1013904223u;
            return static_cast<float>(static_cast<int>((noise >> 12) % 90001u) - 45000) +
                   0.25f * static_cast<float>((noise >> 4) & 3u);
        }
        if (TEST_MACHINE_SIGNAL == 2) {
            const int rate = timingInfo && timingInfo->samplesPerSecond > 0 ? timingInfo->samplesPerSecond : 44100;
            const double value = std::sin(phase) * level * 100.0;
            phase = std::fmod(phase + 2.0 * 3.14159265358979 * 441.0 / rate, 2.0 * 3.14159265358979);
            return static_cast<float>(value);
        }
        return static_cast<float>(level) * 100.0f;
    }
    static void Work(int n)
    {
        volatile float sink = 0.0f;
        for (long i = 0; i < static_cast<long>(n) * TEST_MACHINE_WORK; ++i)
            sink = sink * 0.5f + 1.0f;
    }

    uint32_t noise = 12345u;
    double phase = 0.0;
    uint8_t global[GlobalBytes] = {};
    uint8_t tracks[MaxTracks * TrackBytes] = {};
    int attributeStore[2] = {50, 0};
    int level = 0x40;
    char text[16] = {};
};

}  // namespace

extern "C" {
QUOM_EXPORT const CMachineDesc* GetInfo() { return &description; }
QUOM_EXPORT CMachinePlugin* CreateMachine() { return new TestMachine; }

// For tests: what the plug-ins of this library last received.
struct TestMachineProbe {
    int level, wide, volume, applyCount, gain, commandCount, lastCommand, rate;
};
QUOM_EXPORT TestMachineProbe TestMachineLastValues()
{
    return {lastLevel.load(), lastWide.load(), lastVolume.load(), applyCount.load(),
            lastGain.load(), commandCount.load(), lastCommand.load(), lastRate.load()};
}
}

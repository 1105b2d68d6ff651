// The machine plug-in interface of Quom, version 12.
//
// Everything in this header crosses the boundary between the host and a
// machine library: field order, widths and the order of virtual operations
// are part of the contract. A machine library builds against this header
// alone and exports the two plain functions declared at the end.
//
// Every record keeps one field order, which machine libraries built against
// this header rely on; on LP64 pointers are 8 bytes wide, and the resulting
// offsets are pinned by the static_asserts below so that any change to them
// is a compile error.
#pragma once

#include <cstddef>
#include <cstdint>

#define QUOM_MACHINE_INTERFACE_VERSION 12

#if defined(__GNUC__)
#define QUOM_EXPORT __attribute__((visibility("default")))
#else
#define QUOM_EXPORT
#endif

// ---------------------------------------------------------------------------
// Enumerations and encodings

enum MachineKind : int {
    MachineKindMaster = 0,
    MachineKindGenerator = 1,
    MachineKindEffect = 2,
};

enum MachineFlags : int {
    MachineFlagStereoOutput = 1,  // effect renders through RenderMonoToStereo
    MachineFlagUsesWaves = 2,     // offered for wave preview
};

enum ParamType : int {
    ParamTypeNote = 0,    // 1 byte
    ParamTypeSwitch = 1,  // 1 byte
    ParamTypeByte = 2,    // 1 byte
    ParamTypeWord = 3,    // 2 bytes, little-endian, unaligned
};

enum ParamFlags : int {
    ParamFlagWave = 1,   // value is a wave number 1..200
    ParamFlagState = 2,  // value persists between ticks and is saved
};

enum RenderMode : int {
    RenderModeInputValid = 1,   // at least one input delivered signal
    RenderModeNotThru = 2,      // set unless the machine is passed through
};

// Note bytes: 0 no note, 255 note off, otherwise octave * 16 + semitone
// (semitone 1 = C .. 12 = B, octave 0..9); 0x41 is C-4.
constexpr int NoteNone = 0;
constexpr int NoteOff = 255;
constexpr int SwitchNoValue = 255;

constexpr int WaveNumberMin = 1;
constexpr int WaveNumberMax = 200;

// ---------------------------------------------------------------------------
// Description records (static data of the machine library)

struct CParamDesc {
    int type;                 // ParamType
    const char* name;
    const char* description;
    int minValue;
    int maxValue;
    int noValue;
    int flags;                // ParamFlags
    int defaultValue;
};

struct CAttributeDesc {
    const char* name;
    int minValue;
    int maxValue;
    int defaultValue;
};

struct CEnvelopeDesc {
    const char* name;
    int flags;                // shown by the host, not interpreted
};

struct CMachineDesc {
    int type;                 // MachineKind; informative only
    int version;              // QUOM_MACHINE_INTERFACE_VERSION
    int flags;                // MachineFlags
    int minTracks;
    int maxTracks;
    int numGlobalParameters;
    int numTrackParameters;
    const CParamDesc* const* parameters;      // globals, then one track's
    int numAttributes;
    const CAttributeDesc* const* attributes;
    const char* name;
    const char* shortName;
    const char* author;
    const char* commands;     // '\n'-separated command texts, or NULL
};

// One record for the whole program, written by the player, read by machines.
struct CTimingInfo {
    int beatsPerMinute;
    int ticksPerBeat;
    int samplesPerSecond;
    int samplesPerTick;
    int posInTick;
    float ticksPerSecond;
};

// ---------------------------------------------------------------------------
// Records of the host that machines read in place

// The head of a wave of the wave table.
struct CWaveHead {
    uint32_t flags;           // bit 0: loop
    float volume;
};

constexpr uint32_t WaveFlagLoop = 1;

// One layer of a wave: 16-bit signed mono samples.
struct CWaveLayer {
    int sampleCount;
    int16_t* samples;
    int rootNote;             // note byte
    int samplesPerSecond;
    int loopStart;
    int loopEnd;              // exclusive
};

// An envelope point as stored by the host: bit 16 of y marks the sustain point.
struct CEnvelopePoint {
    uint32_t x;
    uint32_t y;
};

// ---------------------------------------------------------------------------
// Data reader and writer for a machine's own saved block

class CMachineDataReader {
public:
    // Copies the next n bytes into dst when at least n remain and moves on;
    // otherwise copies nothing and stays.
    virtual void Read(void* dst, int n) = 0;

protected:
    ~CMachineDataReader() = default;
};

class CMachineDataWriter {
public:
    virtual void Write(const void* src, int n) = 0;

protected:
    ~CMachineDataWriter() = default;
};

// ---------------------------------------------------------------------------
// The host's services, one object for the whole program (29 operations).

class CHostCallbacks {
public:
    // The wave is the host's; a machine that made it (AllocWave) may set its
    // flags and volume.
    virtual CWaveHead* LookupWave(int wave) = 0;                             // 0
    virtual CWaveLayer* GetWaveLayer(int wave, int index) = 0;               // 1
    virtual void ShowMessage(const char* text) = 0;                          // 2
    virtual void LockSong() = 0;                                             // 3
    virtual void UnlockSong() = 0;                                           // 4
    virtual int GetDriverWritePos() = 0;                                     // 5
    virtual int GetDriverPlayPos() = 0;                                      // 6
    virtual float* GetScratchBuffer() = 0;                                   // 7
    virtual void ClearScratchBuffer() = 0;                                   // 8
    virtual int FindFreeWave() = 0;                                          // 9
    virtual bool AllocWave(int wave, int samples, const char* name) = 0;    // 10
    virtual bool QueueEvent(unsigned time, unsigned data) = 0;               // 11
    virtual void SendMidiShortMessage(int device, unsigned message) = 0;     // 12
    virtual const short* GetOscillatorSamples(int waveform) = 0;             // 13
    virtual int GetEnvelopePointCount(int wave, int envelope) = 0;           // 14
    virtual bool GetEnvelopePoint(int wave, int envelope, int index,
                                  uint16_t& x, uint16_t& y, int& flags) = 0; // 15
    virtual CWaveLayer* GetNearestLayer(int wave, int note) = 0;             // 16
    // Reserved operations; they keep their slots and do nothing.
    virtual void Reserved17(int) {}
    virtual int Reserved18(int, int) { return 0; }
    virtual int Reserved19(int) { return 0; }
    virtual int Reserved20(int) { return 0; }
    virtual void Reserved21(int, int) {}
    virtual void Reserved22(int) {}
    virtual int Reserved23(int, int, int, int, int) { return 0; }
    virtual void Reserved24(int, int, int, int, int, int) {}
    virtual int Reserved25() { return 0; }
    virtual void Reserved26(int) {}
    virtual int Reserved27(int) { return 0; }
    virtual void Reserved28(int, int) {}

protected:
    ~CHostCallbacks() = default;
};

// ---------------------------------------------------------------------------
// The machine object (19 operations, then five fields).

class CMachinePlugin {
public:
    virtual ~CMachinePlugin() = default;                                      // 0
    virtual void Init(CMachineDataReader* /*data*/) {}                         // 1
    virtual void Tick() {}                                                     // 2
    virtual bool Render(float* /*buffer*/, int /*n*/, int /*mode*/) { return false; }  // 3
    virtual bool RenderMonoToStereo(const float* /*input*/, float* /*output*/,
                                    int /*n*/, int /*mode*/) { return false; }  // 4
    virtual void Stop() {}                                                     // 5
    virtual void SaveData(CMachineDataWriter* /*data*/) {}                     // 6
    virtual void ApplyAttributes() {}                                          // 7
    virtual void RunCommand(int /*index*/) {}                                  // 8
    virtual void SetTrackCount(int /*count*/) {}                               // 9
    virtual void SpareOperation(int) {}                                        // 10
    virtual bool SpareQuery(int) { return false; }                             // 11
    virtual void OnMidiKey(int /*channel*/, int /*note*/, int /*velocity*/) {} // 12
    virtual void OnEvent(unsigned /*data*/) {}                                 // 13
    virtual const char* GetValueText(int /*parameter*/, int /*value*/) { return nullptr; }  // 14
    virtual const CEnvelopeDesc* const* GetEnvelopeDescs() { return nullptr; } // 15
    virtual bool PreviewWave(int /*wave*/, int /*note*/, float /*volume*/) { return false; }  // 16
    virtual void StopPreview() {}                                              // 17
    virtual int GetPreviewEnvPos(int /*envelope*/) { return -1; }             // 18

    uint8_t* globalValues = nullptr;     // set by the machine's constructor
    uint8_t* trackValues = nullptr;      // room for maxTracks track rows
    int* attributeValues = nullptr;      // numAttributes ints
    const CTimingInfo* timingInfo = nullptr;     // set by the host
    CHostCallbacks* hostCallbacks = nullptr;     // set by the host
};

// ---------------------------------------------------------------------------
// The two exports of every machine library.

extern "C" {
QUOM_EXPORT const CMachineDesc* GetInfo();
QUOM_EXPORT CMachinePlugin* CreateMachine();
}

using GetInfoFunction = const CMachineDesc* (*)();
using CreateMachineFunction = CMachinePlugin* (*)();

// ---------------------------------------------------------------------------
// Layout pins (LP64).

static_assert(sizeof(int) == 4 && sizeof(float) == 4, "32-bit int and float");
static_assert(sizeof(CParamDesc) == 48 && offsetof(CParamDesc, name) == 8 &&
              offsetof(CParamDesc, minValue) == 24 && offsetof(CParamDesc, defaultValue) == 40,
              "CParamDesc layout");
static_assert(sizeof(CAttributeDesc) == 24 && offsetof(CAttributeDesc, minValue) == 8 &&
              offsetof(CAttributeDesc, defaultValue) == 16, "CAttributeDesc layout");
static_assert(sizeof(CEnvelopeDesc) == 16 && offsetof(CEnvelopeDesc, flags) == 8,
              "CEnvelopeDesc layout");
static_assert(sizeof(CMachineDesc) == 88 && offsetof(CMachineDesc, numTrackParameters) == 24 &&
              offsetof(CMachineDesc, parameters) == 32 && offsetof(CMachineDesc, numAttributes) == 40 &&
              offsetof(CMachineDesc, attributes) == 48 && offsetof(CMachineDesc, name) == 56 &&
              offsetof(CMachineDesc, commands) == 80, "CMachineDesc layout");
static_assert(sizeof(CTimingInfo) == 24 && offsetof(CTimingInfo, ticksPerSecond) == 20,
              "CTimingInfo layout");
static_assert(sizeof(CWaveHead) == 8 && offsetof(CWaveHead, volume) == 4, "CWaveHead layout");
static_assert(sizeof(CWaveLayer) == 32 && offsetof(CWaveLayer, samples) == 8 &&
              offsetof(CWaveLayer, rootNote) == 16 && offsetof(CWaveLayer, loopEnd) == 28,
              "CWaveLayer layout");
static_assert(sizeof(CEnvelopePoint) == 8, "CEnvelopePoint layout");
static_assert(sizeof(CHostCallbacks) == sizeof(void*), "CHostCallbacks holds no data");
static_assert(sizeof(CMachinePlugin) == 48, "CMachinePlugin: table pointer and five fields");
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif
static_assert(offsetof(CMachinePlugin, globalValues) == 8 &&
              offsetof(CMachinePlugin, trackValues) == 16 &&
              offsetof(CMachinePlugin, attributeValues) == 24 &&
              offsetof(CMachinePlugin, timingInfo) == 32 &&
              offsetof(CMachinePlugin, hostCallbacks) == 40, "CMachinePlugin fields");
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

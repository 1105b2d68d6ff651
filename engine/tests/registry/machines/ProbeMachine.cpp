// A machine library that writes down the host's calls, built from the SDK
// header alone. Its name, interface version and track range come from the
// build, so one source gives every library the registry tests load.
#include <quom/MachineInterface.h>

#include <string>

#ifndef PROBE_NAME
#define PROBE_NAME "Probe"
#endif
#ifndef PROBE_VERSION
#define PROBE_VERSION QUOM_MACHINE_INTERFACE_VERSION
#endif
#ifndef PROBE_MIN_TRACKS
#define PROBE_MIN_TRACKS 2
#endif
#ifndef PROBE_MAX_TRACKS
#define PROBE_MAX_TRACKS 8
#endif

namespace {

constexpr int DepthDefault = 77;

const CParamDesc levelParam{ParamTypeWord, "Level", "Level", 0, 1000, 0xFFFF, ParamFlagState, 500};
const CParamDesc noteParam{ParamTypeNote, "Note", "Note", 1, 0x9C, NoteNone, 0, 0};
const CParamDesc* const parameters[] = {&levelParam, &noteParam};
const CAttributeDesc depthAttribute{"Depth", 0, 100, DepthDefault};
const CAttributeDesc* const attributes[] = {&depthAttribute};

const CMachineDesc description{
    MachineKindGenerator, PROBE_VERSION, 0, PROBE_MIN_TRACKS, PROBE_MAX_TRACKS, 1, 1, parameters, 1, attributes,
    PROBE_NAME, "Probe", "Quom tests", nullptr};

std::string callLog;

void Log(const std::string& call)
{
    if (!callLog.empty())
        callLog += ';';
    callLog += call;
}

class ProbeMachine : public CMachinePlugin {
public:
    ProbeMachine()
    {
        globalValues = global;
        trackValues = tracks;
        attributeValues = &depth;
        Log("CreateMachine");
    }
    void Init(CMachineDataReader* data) override
    {
        Called();
        if (!data) {
            Log("Init(NULL)");
            return;
        }
        int saved = 0;
        data->Read(&saved, sizeof saved);
        Log("Init(reader " + std::to_string(saved) + ")");
    }
    void ApplyAttributes() override
    {
        Called();
        Log("ApplyAttributes");
    }
    void SetTrackCount(int count) override
    {
        Called();
        Log("SetTrackCount(" + std::to_string(count) + ")");
    }
    void Tick() override
    {
        Called();
        Log("Tick");
    }

private:
    // The host's stores come before its first call of any operation.
    void Called()
    {
        if (firstCall) {
            firstCall = false;
            bool stored = timingInfo && hostCallbacks && depth == DepthDefault;
            Log(stored ? "fields stored" : "fields missing");
        }
    }

    uint8_t global[2] = {0xFF, 0xFF};
    uint8_t tracks[PROBE_MAX_TRACKS > 0 ? PROBE_MAX_TRACKS : 1] = {};
    int depth = 0;
    bool firstCall = true;
};

}  // namespace

extern "C" {
QUOM_EXPORT const CMachineDesc* GetInfo() { return &description; }
QUOM_EXPORT CMachinePlugin* CreateMachine() { return new ProbeMachine; }
// For the tests: the calls so far, separated by ';', and a fresh start.
QUOM_EXPORT const char* ProbeCallLog() { return callLog.c_str(); }
QUOM_EXPORT void ProbeClearLog() { callLog.clear(); }
}

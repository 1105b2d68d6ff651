/*
 * Defines the static records the host reads in place to learn the tracker's global and track
 * parameters, its attributes, its one amplitude envelope and its machine details.
 */
#include "TrackerDescription.h"

namespace tracker {

namespace {

// The Note parameter carries flag bit 2 as well; the host does not read it.
constexpr int NoteParamFlag = 4;

const CParamDesc SubdivParam = {ParamTypeByte, "Subdiv", "Tick subdivide (01-0F)", 1, 15, 0, ParamFlagState, 6};
const CParamDesc NoteParam = {ParamTypeNote, "Note", "Note", 1, 156, 0, NoteParamFlag, 0};
const CParamDesc WaveParam = {ParamTypeByte, "Wave", "Wave", 1, 200, 0, ParamFlagWave, 0};
const CParamDesc VolumeParam = {ParamTypeByte, "Volume", "Volume (0=0%, 80=100%, FE=~198%)", 0, 254, 255, 0, 0};
const CParamDesc EffectParam = {ParamTypeByte, "Effect", "Effect", 1, 15, 0, 0, 0};
const CParamDesc EffectDataParam = {ParamTypeByte, "Effect Data", "Effect Data", 0, 255, -1, 0, 0};

// Subdiv comes first as the one global parameter, whose value Tick reads from globalRow[0]; the
// five track parameters follow, which puts Effect at index 4, the EffectParameterIndex that
// GetValueText compares against.
const CParamDesc* const Parameters[] = {&SubdivParam, &NoteParam,   &WaveParam,
                                        &VolumeParam, &EffectParam, &EffectDataParam};

const CAttributeDesc RampTimeAttribute = {"Ramp Time (ms)", 0, 10, 1};
const CAttributeDesc InterpolationAttribute = {"Interpolation", 0, 1, 1};
const CAttributeDesc EnvelopeLengthAttribute = {"Envelope Length", 100, 10000, 500};

// This order has to match the TrackerAttribute indices (RampTime 0, Interpolation 1,
// EnvelopeLength 2) that Attribute() uses to index the machine's attributes array.
const CAttributeDesc* const Attributes[] = {&RampTimeAttribute, &InterpolationAttribute,
                                            &EnvelopeLengthAttribute};

const CEnvelopeDesc AmplitudeEnvelope = {"Amplitude", 3};

}  // namespace

// The list ends at nullptr; its single entry is the envelope the machine reads as envelope 0 of
// each wave.
const CEnvelopeDesc* const TrackerEnvelopeDescs[] = {&AmplitudeEnvelope, nullptr};

// The command text here is the one RunCommand answers at index 0 by running the module import.
const CMachineDesc TrackerDescription = {
    MachineKindGenerator,
    QUOM_MACHINE_INTERFACE_VERSION,
    MachineFlagUsesWaves,
    1,
    16,
    1,
    5,
    Parameters,
    3,
    Attributes,
    "Vantrel Tracker",
    "Tracker",
    "The Quom developers",
    "Import Module...",
};

}  // namespace tracker

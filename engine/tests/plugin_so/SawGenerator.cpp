// A small machine library built from the SDK header alone: a saw wave whose
// step is its one global parameter.
#include <quom/MachineInterface.h>

namespace {

// The Step parameter lets Tick skip a stored 0xFFFF; the test expects the state default of 100 to
// reach the machine after PushParameters.
const CParamDesc stepParam{ParamTypeWord, "Step", "Saw step per sample", 1, 1000, 0xFFFF, ParamFlagState, 100};
const CParamDesc* const parameters[] = {&stepParam};
const CAttributeDesc levelAttribute{"Level", 0, 32767, 8000};
const CAttributeDesc* const attributes[] = {&levelAttribute};

const CMachineDesc description{
    MachineKindGenerator, QUOM_MACHINE_INTERFACE_VERSION, 0, 0, 0, 1, 0, parameters, 1, attributes,
    "Test Saw", "Saw", "Quom tests", "Reset phase\nDouble step"};

class SawGenerator : public CMachinePlugin {
public:
    SawGenerator()
    {
        // globalValues and attributeValues point at these members, so anything stored through them
        // lands in row and level; row starts at 0xFFFF, which Tick ignores.
        globalValues = row;
        attributeValues = &level;
    }
    void Tick() override
    {
        // Low byte first; 0xFFFF is treated as no new value and leaves step unchanged.
        int value = row[0] | (row[1] << 8);
        if (value != 0xFFFF)
            step = value;
    }
    bool Render(float* buffer, int n, int) override
    {
        for (int i = 0; i < n; ++i) {
            // Output runs from -level to level because phase wraps modulo 2*level+1: with level
            // 8000 and step 100 the first samples are -8000 and -7900.
            buffer[i] = static_cast<float>(phase - level);
            phase = (phase + step) % (2 * level + 1);
        }
        return true;
    }
    // Indices follow the order of the description's commands string: 0 is Reset phase, 1 is Double
    // step; other indices do nothing.
    void RunCommand(int index) override
    {
        if (index == 0)
            phase = 0;
        else if (index == 1)
            step *= 2;
    }

private:
    uint8_t row[2] = {0xFF, 0xFF};
    int level = 0;
    int step = 1;
    int phase = 0;
};

}  // namespace

extern "C" {
// extern "C" keeps these names unmangled so dlsym finds GetInfo and CreateMachine; each
// CreateMachine call returns a new machine.
QUOM_EXPORT const CMachineDesc* GetInfo() { return &description; }
QUOM_EXPORT CMachinePlugin* CreateMachine() { return new SawGenerator; }
}

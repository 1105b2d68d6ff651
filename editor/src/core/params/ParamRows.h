// The rows of a machine's Parameters dialog: which values it shows, their
// labels and ranges, the mapping between a row's slider and its value, and
// the value texts.
//
// Rows, in order: each input's amp ("a-<source>"), and for the master also
// its pan ("p-<source>"); each global State parameter by name; for each
// track, each State track parameter ("<track>-<name>").
#pragma once

#include <string>
#include <vector>

class CHostMachine;

// A range that does not fit a slider position directly is scaled onto
// 0..ParamSliderSpan.
inline constexpr int ParamSliderSpan = 16384;

struct ParamRow {
    int index = 0;
    int group = 0;      // ParameterGroup: input, global or track
    int track = 0;      // input: the input's index; track: the track; global: 0
    int parameter = 0;  // input: 0 amp, 1 pan; otherwise the index among globals or track parameters
    std::string label;
    int min = 0;
    int max = 0;
    bool scaled = false;

    // A row whose range holds one value (or none) has nothing to slide.
    bool HasRange() const { return max > min; }
    int SliderMin() const { return scaled ? 0 : min; }
    int SliderMax() const { return scaled ? ParamSliderSpan : max; }
};

ParamRow MakeParamRow(int index, int group, int track, int parameter, std::string label, int min, int max);

// The value of a slider position, and the position that shows a value,
// both kept in their ranges. A row without a range gives its min, and
// position SliderMin.
int SliderToValue(const ParamRow& row, int position);
int ValueToSlider(const ParamRow& row, int value);

// User-interface thread (the thread that connects machines and changes
// track counts).
std::vector<ParamRow> BuildParamRows(const CHostMachine& machine);

// The text for a value: amp and pan texts for inputs, otherwise the
// plug-in's text, or the plain number when it gives none.
std::string FormatParamValue(const ParamRow& row, int value, const char* pluginText);
// As above, asking the machine's plug-in for its text (user-interface thread).
std::string ParamValueText(CHostMachine& machine, const ParamRow& row, int value);

/*
 * Builds the Parameters dialog's rows from a machine's inputs and State parameters, maps each
 * row's slider position to its value and back, and formats values for display. Each row's index
 * equals its position in the list. The slider mappings depend on the scaled flag that MakeParamRow
 * sets. ParamValueText gets a plug-in text where there is one, and FormatParamValue turns it or
 * the number into the shown text.
 */
#include "core/params/ParamRows.h"

#include <graph/CurrentMachine.h>
#include <hostmachine/HostMachine.h>
#include <osc/LevelConversions.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {

// Amp and pan use the slider span as full scale: amp 16384 is unity, and pan runs 0..32768 from
// left to right with 16384 at the centre.
constexpr int AmpUnity = ParamSliderSpan;
constexpr int PanCentre = 16384;
constexpr int PanRight = 32768;
// Percent per unit of amp or pan: 100 / 16384.
constexpr double PercentPerUnit = 100.0 / 16384.0;

std::string Printed(const char* format, auto... values)
{
    // snprintf truncates any text longer than 63 characters.
    char text[64];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

std::string AmpText(int value)
{
    if (value == 0)
        return "-inf.dB (0%)";
    // The percentage is truncated: 8192 gives 50%, and 100 gives 0%.
    return Printed("%.1fdB (%d%%)", AmpToDB(value / static_cast<double>(AmpUnity)),
                   static_cast<int>(value * PercentPerUnit));
}

std::string PanText(int value)
{
    if (value == 0)
        return "L";
    if (value == PanCentre)
        return "C";
    if (value == PanRight)
        return "R";
    // For example, 8192 gives 50L and 24576 gives 50R. Truncation makes 16383 show as 0L.
    if (value < PanCentre)
        return Printed("%dL", static_cast<int>((PanCentre - value) * PercentPerUnit));
    return Printed("%dR", static_cast<int>((value - PanCentre) * PercentPerUnit));
}

}  // namespace

ParamRow MakeParamRow(int index, int group, int track, int parameter, std::string label, int min, int max)
{
    ParamRow row;
    row.index = index;
    row.group = group;
    row.track = track;
    row.parameter = parameter;
    row.label = std::move(label);
    row.min = min;
    row.max = max;
    // A row is scaled when either end exceeds the slider span. A range of 0..65535 is then slid on
    // 0..16384, while a smaller range uses its values as positions.
    row.scaled = min > ParamSliderSpan || max > ParamSliderSpan;
    return row;
}

int SliderToValue(const ParamRow& row, int position)
{
    if (!row.HasRange())
        return row.min;
    if (!row.scaled)
        return std::clamp(position, row.min, row.max);
    // 64 bits: a wide range times a position passes 32 bits.
    int64_t span = static_cast<int64_t>(row.max) - row.min;
    int64_t pos = std::clamp(position, 0, ParamSliderSpan);
    // For example, with 0..65535 at position 8192: 65535 * 8192 / 16384 = 32767.5, truncated to
    // 32767.
    return static_cast<int>(span * pos / ParamSliderSpan + row.min);
}

int ValueToSlider(const ParamRow& row, int value)
{
    if (!row.HasRange())
        return row.SliderMin();
    if (!row.scaled)
        return std::clamp(value, row.min, row.max);
    int64_t span = static_cast<int64_t>(row.max) - row.min;
    // This also truncates, so value 32767 maps back to 8191, not 8192.
    int64_t position = (static_cast<int64_t>(value) - row.min) * ParamSliderSpan / span;
    return static_cast<int>(std::clamp<int64_t>(position, 0, ParamSliderSpan));
}

std::vector<ParamRow> BuildParamRows(const CHostMachine& machine)
{
    std::vector<ParamRow> rows;
    auto add = [&rows](int group, int track, int parameter, std::string label, int min, int max) {
        rows.push_back(MakeParamRow(static_cast<int>(rows.size()), group, track, parameter, std::move(label), min, max));
    };
    // Only the master gets pan rows for its inputs.
    bool master = machine.GetType() == MachineKindMaster;
    int input = 0;
    // input counts in iteration order, so an input row's track is that input's position among the
    // inputs.
    for (auto it = machine.FirstInput(); it != machine.InputsEnd(); ++it, ++input) {
        const std::string& source = (*it)->source->GetName();
        add(ParameterGroupInput, input, 0, "a-" + source, 0, AmpUnity);
        if (master)
            add(ParameterGroupInput, input, 1, "p-" + source, 0, PanRight);
    }
    const CParameterLayout& layout = machine.GetLayout();
    for (int j = 0; j < layout.numGlobalParameters; ++j) {
        const CParamDesc& desc = *layout.GlobalEntries()[j].desc;
        // Globals without the State flag get no row, but j still counts every global, so parameter
        // stays the layout index.
        if ((desc.flags & ParamFlagState) != 0)
            add(ParameterGroupGlobal, 0, j, desc.name ? desc.name : "", desc.minValue, desc.maxValue);
    }
    // A negative track count gives no track rows.
    int tracks = std::max(machine.GetTrackCount(), 0);
    for (int t = 0; t < tracks; ++t) {
        for (int j = 0; j < layout.numTrackParameters; ++j) {
            const CParamDesc& desc = *layout.TrackEntries()[j].desc;
            if ((desc.flags & ParamFlagState) != 0)
                add(ParameterGroupTrack, t, j, std::to_string(t) + "-" + (desc.name ? desc.name : ""), desc.minValue,
                    desc.maxValue);
        }
    }
    return rows;
}

std::string FormatParamValue(const ParamRow& row, int value, const char* pluginText)
{
    // Input rows never reach the plug-in. Parameter 0 gets the amp text, and any other parameter
    // the pan text.
    if (row.group == ParameterGroupInput)
        return row.parameter == 0 ? AmpText(value) : PanText(value);
    // A null pluginText falls back to the decimal number.
    if (pluginText)
        return pluginText;
    return std::to_string(value);
}

std::string ParamValueText(CHostMachine& machine, const ParamRow& row, int value)
{
    const char* text = nullptr;
    CMachinePlugin* plugin = machine.GetPlugin();
    // Input rows and machines without a plug-in skip the plug-in, and text stays null.
    if (row.group != ParameterGroupInput && plugin) {
        // Track parameters are numbered after the globals.
        int index = row.parameter;
        if (row.group == ParameterGroupTrack)
            index += machine.GetLayout().numGlobalParameters;
        SetCurrentMachine(&machine);
        text = plugin->GetValueText(index, value);
    }
    return FormatParamValue(row, value, text);
}

/*
 * Builds the Attributes dialog's rows from the machine's description and its plug-in's current
 * values, and turns typed text into a value within an attribute's range.
 */
#include "core/dialogs/AttributeEdit.h"

#include "core/DecimalText.h"

#include <hostmachine/HostMachine.h>

std::vector<AttributeRow> AttributeRowsOf(const CHostMachine& machine)
{
    std::vector<AttributeRow> rows;
    const CMachineDesc* desc = machine.GetDesc();
    const CMachinePlugin* plugin = machine.GetPlugin();
    // A machine without a description gives no rows.
    if (!desc)
        return rows;
    for (int i = 0; i < desc->numAttributes; ++i) {
        const CAttributeDesc& attribute = *desc->attributes[i];
        AttributeRow row;
        row.name = attribute.name ? attribute.name : "";
        row.min = attribute.minValue;
        row.max = attribute.maxValue;
        row.defaultValue = attribute.defaultValue;
        // Without a plug-in or its value array, the row shows the default as the current value.
        row.value = plugin && plugin->attributeValues ? plugin->attributeValues[i] : attribute.defaultValue;
        rows.push_back(std::move(row));
    }
    return rows;
}

int AttributeValueFromText(std::string_view text, const AttributeRow& row)
{
    int value = ReadDecimal(text).value;
    // An out-of-range value is replaced, not clamped: with range 0..100 and default 50, "250"
    // gives 50.
    return value < row.min || value > row.max ? row.defaultValue : value;
}

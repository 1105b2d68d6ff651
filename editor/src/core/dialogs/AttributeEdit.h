// The Attributes dialog's table: one row per attribute of the machine with
// its current value, range and default, and how a typed value is taken.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class CHostMachine;

struct AttributeRow {
    std::string name;
    int value = 0;
    int min = 0;
    int max = 0;
    int defaultValue = 0;
};

// User-interface thread.
std::vector<AttributeRow> AttributeRowsOf(const CHostMachine& machine);

// A typed or shown value: its decimal number (text that is none gives 0; a
// number beyond int's range reads as the nearest end of it), and the
// attribute's default when that lies outside min..max.
int AttributeValueFromText(std::string_view text, const AttributeRow& row);

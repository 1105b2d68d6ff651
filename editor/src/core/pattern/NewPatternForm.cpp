#include "core/pattern/NewPatternForm.h"

#include <graph/HostMachine.h>

#include <climits>
#include <cstdio>

int ParseLength(const std::string& text)
{
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r')))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    long long value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        // Digits beyond the int range change nothing: the text is far out of range anyway.
        if (value <= INT_MAX)
            value = value * 10 + (text[at] - '0');
    }
    if (value > INT_MAX)
        value = negative ? static_cast<long long>(INT_MAX) + 1 : INT_MAX;
    return static_cast<int>(negative ? -value : value);
}

std::string ProposePatternName(const CHostMachine& machine)
{
    for (int n = 0;; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "%02d", n);
        if (machine.patterns.count(name) == 0)
            return name;
    }
}

CNewPatternForm::CNewPatternForm(const CHostMachine& machine, PatternDialogForm form, std::string presentName,
                                 int givenLength, const std::string& rememberedLength)
    : machine(machine), form(form), presentName(std::move(presentName))
{
    initialLength = givenLength != 0 ? std::to_string(givenLength) : rememberedLength;
    initialName = this->presentName.empty() ? ProposePatternName(machine) : this->presentName;
}

std::string CNewPatternForm::Caption() const
{
    switch (form) {
    case PatternDialogForm::Copy: return "Create copy of pattern";
    case PatternDialogForm::Properties: return "Pattern Properties";
    default: return "New Pattern";
    }
}

bool CNewPatternForm::NameValid(const std::string& name) const
{
    if (!presentName.empty() && name == presentName)
        return true;
    return !name.empty() && machine.patterns.count(name) == 0;
}

bool CNewPatternForm::LengthValid(const std::string& text)
{
    int length = ParseLength(text);
    return length >= MinDialogLength && length <= MaxDialogLength;
}

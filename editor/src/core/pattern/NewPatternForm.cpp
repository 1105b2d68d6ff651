/*
 * Decides the pattern dialog's caption and its starting name and length, and whether a typed name
 * and length are acceptable.
 */
#include "core/pattern/NewPatternForm.h"

#include "core/DecimalText.h"

#include <hostmachine/HostMachine.h>

int ParseLength(const std::string& text) { return ReadDecimal(text).value; }

std::string ProposePatternName(const CHostMachine& machine) { return machine.FreePatternName(); }

CNewPatternForm::CNewPatternForm(const CHostMachine& machine, PatternDialogForm form, std::string presentName,
                                 int givenLength, const std::string& rememberedLength)
    : machine(machine), form(form), presentName(std::move(presentName))
{
    // A non-zero given length wins. Otherwise the remembered length text is used as it stands,
    // without validation.
    initialLength = givenLength != 0 ? std::to_string(givenLength) : rememberedLength;
    // Without a present name, the machine's first free pattern name is proposed.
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
    // Keeping the present name is accepted even though a pattern of the machine already bears it.
    if (!presentName.empty() && name == presentName)
        return true;
    return !name.empty() && machine.patterns.count(name) == 0;
}

bool CNewPatternForm::LengthValid(const std::string& text)
{
    int length = ParseLength(text);
    // "0", "1000" and text without digits, which reads as 0, all fail.
    return length >= MinDialogLength && length <= MaxDialogLength;
}

// What the pattern dialog asks and accepts, in its three forms: a new
// pattern (a proposed name and the remembered length), a pattern's
// properties (its name and length), a copy (a proposed name, the length
// fixed). The dialog keeps OK disabled while the name or length is invalid.
#pragma once

#include <string>

class CHostMachine;

inline constexpr const char* InvalidLengthText = "Invalid length";
inline constexpr const char* InvalidPatternNameText = "Invalid name";
inline constexpr const char* TooManyPatternsText = "A machine can have at most 112 patterns";
// The lengths the dialog lets through.
inline constexpr int MinDialogLength = 1;
inline constexpr int MaxDialogLength = 999;

enum class PatternDialogForm { New, Properties, Copy };

// A decimal number read as the C library reads one (leading blanks, a sign,
// the leading digits; 0 without digits), kept within the int range.
int ParseLength(const std::string& text);

// The first "%02d" of 0, 1, 2, ... that no pattern of the machine bears.
std::string ProposePatternName(const CHostMachine& machine);

class CNewPatternForm {
public:
    // presentName and givenLength: the pattern's in the properties form,
    // empty and the given length (copy) or 0 (new) otherwise.
    CNewPatternForm(const CHostMachine& machine, PatternDialogForm form, std::string presentName, int givenLength,
                    const std::string& rememberedLength);

    std::string Caption() const;
    const std::string& InitialName() const { return initialName; }
    const std::string& InitialLength() const { return initialLength; }
    bool LengthEditable() const { return form != PatternDialogForm::Copy; }

    // The present name, or a non-empty name no pattern of the machine has
    // (compared byte for byte).
    bool NameValid(const std::string& name) const;
    static bool LengthValid(const std::string& text);
    bool OkEnabled(const std::string& name, const std::string& length) const
    {
        return NameValid(name) && LengthValid(length);
    }

private:
    const CHostMachine& machine;
    PatternDialogForm form;
    std::string presentName;
    std::string initialName;
    std::string initialLength;
};

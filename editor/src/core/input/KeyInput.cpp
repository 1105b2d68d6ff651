#include "core/input/KeyInput.h"

namespace {

// Set-1 scan codes of the US layout's digit and letter keys.
constexpr int DigitScanCodes[10] = {11, 2, 3, 4, 5, 6, 7, 8, 9, 10};  // '0'..'9'
constexpr int LetterScanCodes[26] = {
    30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,  // A..M
    49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44,  // N..Z
};

}  // namespace

int UsScanCodeOf(int key)
{
    if (vkey::IsDigit(key))
        return DigitScanCodes[key - '0'];
    if (vkey::IsLetter(key))
        return LetterScanCodes[key - 'A'];
    return 0;
}

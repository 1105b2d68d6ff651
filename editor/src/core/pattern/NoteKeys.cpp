#include "core/pattern/NoteKeys.h"

namespace notekeys {

namespace {

// Z S X D C V G B H N J M, Q 2 W 3 E R 5 T 6 Y 7 U, I 9 O 0 P.
constexpr int ScanCodes[Count] = {44, 31, 45, 32, 46, 47, 34, 48, 35, 49, 36, 50, 16, 3, 17,
                                  4,  18, 19, 6,  20, 7,  21, 8,  22, 23, 10, 24, 11, 25};

}  // namespace

int IndexOf(int scanCode)
{
    for (int i = 0; i < Count; ++i) {
        if (ScanCodes[i] == scanCode)
            return i;
    }
    return -1;
}

int ScanCodeOf(int index) { return index >= 0 && index < Count ? ScanCodes[index] : 0; }

int NoteFor(int index, int baseOctave)
{
    int octave = baseOctave + index / 12;
    int semitone = index % 12;
    if (octave > 9) {
        octave = 9;
        semitone = 11;
    }
    return octave * 16 + semitone + 1;
}

}  // namespace notekeys

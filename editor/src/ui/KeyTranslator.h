// Qt's key events in the editor core's terms (KeyInput): the key's meaning,
// its position as a set-1 scan code, the modifiers and its character.
#pragma once

#include "core/commands/Accelerators.h"
#include "core/input/KeyInput.h"

#include <QKeyCombination>

class QKeyEvent;

// Linux reports a key's position as the kernel's key code + 8 (X and
// Wayland key codes); the kernel's codes are the set-1 scan codes of the
// main block. Synthetic events carry none: the position of the key on a US
// keyboard stands in, so typed test keys play their notes.
KeyInput TranslateKey(const QKeyEvent& event);
// The chord of a key sequence's first combination, for the accelerator table.
KeyChord ChordOf(QKeyCombination combination);

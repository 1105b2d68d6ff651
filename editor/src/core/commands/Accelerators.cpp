/*
 * Keeps the chord table as a flat vector searched front to back, so Add replaces the command of a
 * chord already present instead of adding a second entry, and Find and ChordText return the first
 * match. Tool-window commands sit in a separate list that AllowInToolWindows keeps free of
 * duplicates. ChordName builds menu text from the modifier prefixes in the fixed order Ctrl,
 * Shift, Alt, followed by the key's name.
 */
#include "core/commands/Accelerators.h"

#include <algorithm>

void CAcceleratorTable::Add(KeyChord chord, int command)
{
    // Chords compare on all four fields, so Ctrl+N and Ctrl+Shift+N are separate entries.
    auto found = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.chord == chord; });
    if (found != entries.end())
        found->command = command;
    else
        entries.push_back({chord, command});
}

int CAcceleratorTable::Find(const KeyInput& key) const
{
    // Only the key and the three modifiers form the chord; anything else KeyInput carries plays no
    // part in the match.
    KeyChord chord{key.key, key.ctrl, key.shift, key.alt};
    for (const Entry& entry : entries) {
        if (entry.chord == chord)
            return entry.command;
    }
    return -1;
}

std::string CAcceleratorTable::ChordText(int command) const
{
    // A command bound to several chords shows the one that entered the table first, since
    // replacing a command in Add keeps the entry's position.
    for (const Entry& entry : entries) {
        if (entry.command == command)
            return ChordName(entry.chord);
    }
    return {};
}

void CAcceleratorTable::AllowInToolWindows(int command)
{
    if (!InToolWindows(command))
        toolWindowCommands.push_back(command);
}

bool CAcceleratorTable::InToolWindows(int command) const
{
    return std::find(toolWindowCommands.begin(), toolWindowCommands.end(), command) != toolWindowCommands.end();
}

namespace {

std::string KeyName(int key)
{
    // For digits and letters the key code itself is used as the shown character.
    if (vkey::IsDigit(key) || vkey::IsLetter(key))
        return std::string(1, static_cast<char>(key));
    // Function keys are named by their offset from F1: a key at F1 plus 4 reads "F5".
    if (key >= vkey::F1 && key <= vkey::Function(24))
        return "F" + std::to_string(key - vkey::F1 + 1);
    switch (key) {
    case vkey::Backspace: return "Backspace";
    case vkey::Tab: return "Tab";
    case vkey::Return: return "Return";
    case vkey::Escape: return "Esc";
    case vkey::Space: return "Space";
    case vkey::PageUp: return "PgUp";
    case vkey::PageDown: return "PgDown";
    case vkey::End: return "End";
    case vkey::Home: return "Home";
    case vkey::Left: return "Left";
    case vkey::Up: return "Up";
    case vkey::Right: return "Right";
    case vkey::Down: return "Down";
    case vkey::Insert: return "Ins";
    case vkey::Delete: return "Del";
    case vkey::KeypadPlus: return "Num +";
    case vkey::KeypadMinus: return "Num -";
    case vkey::KeypadMultiply: return "Num *";
    case vkey::KeypadDivide: return "Num /";
    case vkey::KeypadEnter: return "Enter";
    // Any key not listed shows as "?".
    default: return "?";
    }
}

}  // namespace

// With only shift set and the key Return, this gives "Shift+Return".
std::string ChordName(const KeyChord& chord)
{
    std::string name;
    if (chord.ctrl)
        name += "Ctrl+";
    if (chord.shift)
        name += "Shift+";
    if (chord.alt)
        name += "Alt+";
    return name + KeyName(chord.key);
}

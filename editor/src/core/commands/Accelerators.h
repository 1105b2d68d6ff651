// The studio's key chords: each names a command that goes through the
// command router to the active view first. A chord in the table is always
// consumed, even while its command is disabled, so it never reaches a view
// as a plain key (Shift+Del must not delete a row of the sequence). Views
// see only the keys that are no chord. User-interface thread only.
#pragma once

#include "core/input/KeyInput.h"

#include <string>
#include <vector>

struct KeyChord {
    int key = vkey::None;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;

    bool operator==(const KeyChord&) const = default;
};

class CAcceleratorTable {
public:
    // A chord names one command; adding it again gives it the new one.
    void Add(KeyChord chord, int command);
    // The command of the key's chord; -1 when it is no chord.
    int Find(const KeyInput& key) const;
    // The first chord of the command as menus show it ("Ctrl+N"); empty
    // when it has none.
    std::string ChordText(int command) const;
    // The command's chords work also while one of the studio's tool windows
    // has the keyboard (the play keys); such a window takes no other chord.
    void AllowInToolWindows(int command);
    bool InToolWindows(int command) const;

private:
    struct Entry {
        KeyChord chord;
        int command;
    };
    std::vector<Entry> entries;
    std::vector<int> toolWindowCommands;
};

// "Ctrl+Shift+Return", "Alt+M", "F2", "Ctrl+Num +".
std::string ChordName(const KeyChord& chord);

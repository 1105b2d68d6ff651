// A named MIDI controller of the preferences: the channel and controller
// number a binding is made from. Only channel and controller matter to the
// MIDI input; the name is what the user sees in menus.
#pragma once

#include <string>

struct MidiControllerBinding {
    int channel = 0;     // 0..15
    int controller = 0;  // 0..255
    std::string name;
};

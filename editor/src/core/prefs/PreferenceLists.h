// The lists of the preferences pages: wave directories and named MIDI
// controllers, kept sorted as the pages show them (by text, letter case
// aside), and the rule for a controller name the settings can store.
// User-interface thread only.
#pragma once

#include <midi/MidiControllerBinding.h>

#include <string>
#include <string_view>
#include <vector>

// Inserts in the order of the editor's other lists of names (EntryLess),
// after every entry that does not come later; gives its index.
int InsertSortedPath(std::vector<std::string>& paths, std::string path);
int InsertSortedController(std::vector<MidiControllerBinding>& controllers, MidiControllerBinding controller);
// After a rename: the entry moves to its place; gives its new index.
int ResortController(std::vector<MidiControllerBinding>& controllers, int index);

// A name the stored form "name,channel,controller" reads back unchanged:
// not empty, no comma, at most MaxMidiControllerNameBytes, no control
// characters.
bool IsStorableControllerName(std::string_view name);

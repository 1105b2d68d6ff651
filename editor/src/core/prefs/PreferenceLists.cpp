/*
 * Keeps the pages' lists in EntryLess order by inserting each entry at its upper bound, and checks
 * controller names against the limits of the stored form.
 */
#include "core/prefs/PreferenceLists.h"

#include "core/pattern/SortedEntryList.h"
#include "core/prefs/MidiControllerList.h"

#include <algorithm>

int InsertSortedPath(std::vector<std::string>& paths, std::string path)
{
    // upper_bound places an equal entry after the existing ones: inserting "b" into {"a","b"}
    // gives index 2.
    auto at = std::upper_bound(paths.begin(), paths.end(), path, EntryLess);
    auto inserted = paths.insert(at, std::move(path));
    return static_cast<int>(inserted - paths.begin());
}

int InsertSortedController(std::vector<MidiControllerBinding>& controllers, MidiControllerBinding controller)
{
    auto at = std::upper_bound(controllers.begin(), controllers.end(), controller,
                               [](const MidiControllerBinding& a, const MidiControllerBinding& b) {
                                   return EntryLess(a.name, b.name);
                               });
    auto inserted = controllers.insert(at, std::move(controller));
    return static_cast<int>(inserted - controllers.begin());
}

int ResortController(std::vector<MidiControllerBinding>& controllers, int index)
{
    // A bad index gives -1 and leaves the list unchanged.
    if (index < 0 || index >= static_cast<int>(controllers.size()))
        return -1;
    // The entry is taken out first, so the search runs over a list that is sorted without it.
    MidiControllerBinding moved = std::move(controllers[static_cast<size_t>(index)]);
    controllers.erase(controllers.begin() + index);
    return InsertSortedController(controllers, std::move(moved));
}

bool IsStorableControllerName(std::string_view name)
{
    if (name.empty() || name.size() > MaxMidiControllerNameBytes)
        return false;
    // A comma would split the stored value, and bytes below 0x20 and 0x7F are refused; the
    // unsigned cast lets bytes from 0x80 up pass.
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return c == ',' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

#include "core/prefs/PreferenceLists.h"

#include "core/prefs/MidiControllerList.h"

#include <algorithm>

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool ListTextBefore(std::string_view a, std::string_view b)
{
    auto folded = [](char x, char y) { return Lower(x) < Lower(y); };
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), folded))
        return true;
    if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), folded))
        return false;
    return a < b;
}

int InsertSortedPath(std::vector<std::string>& paths, std::string path)
{
    auto at = std::upper_bound(paths.begin(), paths.end(), path,
                               [](const std::string& a, const std::string& b) { return ListTextBefore(a, b); });
    auto inserted = paths.insert(at, std::move(path));
    return static_cast<int>(inserted - paths.begin());
}

int InsertSortedController(std::vector<MidiControllerBinding>& controllers, MidiControllerBinding controller)
{
    auto at = std::upper_bound(controllers.begin(), controllers.end(), controller,
                               [](const MidiControllerBinding& a, const MidiControllerBinding& b) {
                                   return ListTextBefore(a.name, b.name);
                               });
    auto inserted = controllers.insert(at, std::move(controller));
    return static_cast<int>(inserted - controllers.begin());
}

int ResortController(std::vector<MidiControllerBinding>& controllers, int index)
{
    if (index < 0 || index >= static_cast<int>(controllers.size()))
        return -1;
    MidiControllerBinding moved = std::move(controllers[static_cast<size_t>(index)]);
    controllers.erase(controllers.begin() + index);
    return InsertSortedController(controllers, std::move(moved));
}

bool IsStorableControllerName(std::string_view name)
{
    if (name.empty() || name.size() > MaxMidiControllerNameBytes)
        return false;
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return c == ',' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

/*
 * Builds the Select Machine list sorted without regard to case, picks the entry to preselect by
 * prefix, and maps a chosen text back to a machine by exact match. Case folding here covers only
 * ASCII A to Z.
 */
#include "core/dialogs/SelectMachineChoice.h"

#include <hostmachine/HostMachine.h>
#include <song/Song.h>

#include <algorithm>

namespace {

// Only A to Z is folded; every other byte compares unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool LessIgnoringCase(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return Lower(x) < Lower(y); });
}

bool StartsIgnoringCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

}  // namespace

std::vector<std::string> SortedMachineNames(CSong& song)
{
    std::vector<std::string> names;
    for (const CHostMachine* machine : song.Machines())
        names.push_back(machine->GetName());
    // A stable sort keeps the song's order for names that differ only in case, such as "Bass" and
    // "bass".
    std::stable_sort(names.begin(), names.end(), LessIgnoringCase);
    return names;
}

int PreselectedMachine(const std::vector<std::string>& sortedNames, std::string_view lastChosen)
{
    if (sortedNames.empty())
        return -1;
    // An empty lastChosen matches the first entry, since every text begins with it.
    for (size_t i = 0; i < sortedNames.size(); ++i)
        if (StartsIgnoringCase(sortedNames[i], lastChosen))
            return static_cast<int>(i);
    return 0;
}

CHostMachine* MachineNamedExactly(CSong& song, std::string_view name)
{
    // The compare is exact, so case counts here, unlike in the sort and the preselection.
    for (CHostMachine* machine : song.Machines())
        if (machine->GetName() == name)
            return machine;
    return nullptr;
}

/*
 * Keeps a list of names in case-insensitive order, using EntryLess, together with a single
 * selected index. The insert and remove methods shift that index, so the same entry stays
 * selected. Both lookups scan the whole list and return the first match.
 */
#include "core/pattern/SortedEntryList.h"

#include <algorithm>

namespace {

// Only ASCII letters are folded to lowercase; all other bytes compare as they are.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool EntryLess(const std::string& a, const std::string& b)
{
    auto lowerLess = [](char x, char y) {
        return static_cast<unsigned char>(Lower(x)) < static_cast<unsigned char>(Lower(y));
    };
    // Each string is compared in both directions, ignoring case. If neither comes first, they
    // differ only in case, and their bytes decide; for example, "ABC" comes before "abc". This
    // keeps the order strict and total.
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), lowerLess))
        return true;
    if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), lowerLess))
        return false;
    return a < b;
}

int CSortedEntryList::Add(const std::string& text)
{
    // upper_bound places the new entry after any equal ones, so duplicates keep the order in which
    // they were added.
    auto at = std::upper_bound(entries.begin(), entries.end(), text, EntryLess);
    int index = static_cast<int>(at - entries.begin());
    entries.insert(at, text);
    // For example, with entry 2 selected and a new entry inserted at index 1, the selection moves
    // to 3 and still names the same entry.
    if (selected >= index)
        ++selected;
    return index;
}

void CSortedEntryList::RemoveAt(int index)
{
    if (index < 0 || index >= Count())
        return;
    entries.erase(entries.begin() + index);
    // Removing the selected entry leaves nothing selected.
    if (selected == index)
        selected = -1;
    else if (selected > index)
        --selected;
}

void CSortedEntryList::Clear()
{
    entries.clear();
    selected = -1;
}

int CSortedEntryList::FindExact(const std::string& text) const
{
    auto found = std::find(entries.begin(), entries.end(), text);
    return found == entries.end() ? -1 : static_cast<int>(found - entries.begin());
}

int CSortedEntryList::FindPrefix(const std::string& prefix) const
{
    for (int i = 0; i < Count(); ++i) {
        const std::string& entry = At(i);
        auto same = [](char a, char b) { return Lower(a) == Lower(b); };
        if (entry.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), entry.begin(), same))
            return i;
    }
    return -1;
}

bool CSortedEntryList::SelectNext()
{
    // With nothing selected, the next entry is index 1, not 0. A list with a single entry
    // therefore returns false.
    int from = selected < 0 ? 0 : selected;
    if (from + 1 >= Count())
        return false;
    selected = from + 1;
    return true;
}

bool CSortedEntryList::SelectPrevious()
{
    if (selected <= 0)
        return false;
    --selected;
    return true;
}

// The entries of a drop-down list of names (machines, patterns, waves) with
// its one selected entry: kept in case-insensitive order, so "next" and
// "previous" follow what the user sees. Lookups of names are exact and
// case-sensitive (two patterns may differ in case only); wave numbers are
// found by their prefix. User-interface thread only.
#pragma once

#include <string>
#include <vector>

class CSortedEntryList {
public:
    // Inserts in order (case-insensitive, equal ones by their bytes) and
    // gives the entry's index.
    int Add(const std::string& text);
    void RemoveAt(int index);
    void Clear();

    // -1 when there is none.
    int FindExact(const std::string& text) const;
    int FindPrefix(const std::string& prefix) const;

    int Count() const { return static_cast<int>(entries.size()); }
    const std::string& At(int index) const { return entries[static_cast<size_t>(index)]; }
    const std::vector<std::string>& Entries() const { return entries; }

    // -1: none selected.
    int Selected() const { return selected; }
    void Select(int index) { selected = index >= 0 && index < Count() ? index : -1; }
    // Empty when none is selected.
    std::string SelectedText() const { return selected < 0 ? std::string() : At(selected); }

    // The entry after the selected one (after entry 0 when none is); false
    // and no change at the end.
    bool SelectNext();
    // The entry before the selected one; false when none or the first is
    // selected.
    bool SelectPrevious();

private:
    std::vector<std::string> entries;
    int selected = -1;
};

// Case-insensitive order of ASCII letters, ties broken by the bytes.
bool EntryLess(const std::string& a, const std::string& b);

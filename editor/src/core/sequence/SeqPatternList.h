// The sequence editor's pattern list: what can be placed on the cursor
// track's machine, each item with the key character that places it. The
// items are "-  <mute>", ",  <break>", "_  <thru>" (an effect's list only),
// then "c. name" for the machine's patterns in name order. The text of an
// item without its first three characters is the event it places.
//
// Only the patterns a song file can name from the sequence are offered
// (the first MaxSequencedPatterns in name order). User-interface thread only.
#pragma once

#include <string>
#include <vector>

class CHostMachine;

// The key character of the machine's n-th pattern (0 first): '0'..'9', then
// 'a'..'z', 'A'..'Z' and the six characters after 'Z', that cycle repeating.
char SeqListKeyOf(int pattern);

class CSeqPatternList {
public:
    // The items for the machine (none for null); the count.
    int Fill(const CHostMachine* machine);
    void Clear();
    int Count() const { return static_cast<int>(items.size()); }
    const std::vector<std::string>& Items() const { return items; }
    // The event text of an item; empty outside the list.
    std::string ItemPattern(int index) const;
    // The event text of the first item that begins with the character;
    // empty when none does.
    std::string FindByKey(char key) const;

    // The selected item, -1 for none.
    int Selected() const { return selected; }
    void Select(int index);

private:
    std::vector<std::string> items;
    int selected = -1;
};

/*
 * Builds the list of events the sequence editor can place for one machine and maps key characters
 * to them. Each item's first character is its key, and the text after its three-character prefix
 * is the event; ItemPattern and FindByKey both rely on that layout.
 */
#include "core/sequence/SeqPatternList.h"

#include <hostmachine/HostMachine.h>
#include <sequence/SeqTrack.h>
#include <songfile/SongSections.h>

namespace {

constexpr int DigitKeys = 10;
// 'a'..'z', 'A'..'Z', then '[' up to '`'.
constexpr int CycleKeys = 26 + 26 + 6;

}  // namespace

char SeqListKeyOf(int pattern)
{
    // Traced: patterns 0..9 get '0'..'9', 10 gets 'a', 36 gets 'A' and 62 gets '['. Pattern 68
    // wraps back to 'a', so keys repeat every 58 patterns after the digits.
    if (pattern < DigitKeys)
        return static_cast<char>('0' + pattern);
    const int k = (pattern - DigitKeys) % CycleKeys;
    if (k < 26)
        return static_cast<char>('a' + k);
    if (k < 52)
        return static_cast<char>('A' + k - 26);
    return static_cast<char>('[' + k - 52);
}

int CSeqPatternList::Fill(const CHostMachine* machine)
{
    items.clear();
    // Refilling always drops the selection, even for the same machine.
    selected = -1;
    if (!machine)
        return 0;
    items.push_back(std::string("-  ") + SeqMuteText);
    items.push_back(std::string(",  ") + SeqBreakText);
    if (machine->GetType() == MachineKindEffect)
        items.push_back(std::string("_  ") + SeqThruText);
    int n = 0;
    for (const auto& [name, pattern] : machine->patterns) {
        // Only the first MaxSequencedPatterns patterns are listed.
        if (n == songfile::MaxSequencedPatterns)
            break;
        items.push_back(std::string(1, SeqListKeyOf(n++)) + ". " + name);
    }
    return Count();
}

void CSeqPatternList::Clear()
{
    items.clear();
    selected = -1;
}

std::string CSeqPatternList::ItemPattern(int index) const
{
    if (index < 0 || index >= Count())
        return {};
    return items[static_cast<size_t>(index)].substr(3);
}

std::string CSeqPatternList::FindByKey(char key) const
{
    for (int i = 0; i < Count(); ++i) {
        // When keys repeat, the earliest item wins.
        if (items[static_cast<size_t>(i)].front() == key)
            return ItemPattern(i);
    }
    return {};
}

void CSeqPatternList::Select(int index) { selected = index >= 0 && index < Count() ? index : -1; }

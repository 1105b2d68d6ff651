// How a machine's patterns follow its connections and track counts, and how
// patterns are made and removed. Every change here is one the player could
// observe, so it happens under the song lock; what it costs in proportion to
// a pattern (making, filling, freeing memory) happens outside it.
#include "graph/SongLock.h"
#include "hostmachine/HostMachine.h"
#include "pattern/Pattern.h"

#include <cstdio>
#include <new>

// Builds a column for each pattern ahead of AddInputColumnToPatterns, in the map's name order, so
// work that grows with pattern length can run outside the song lock. Each pair remembers the
// pattern its column was made for.
CHostMachine::PreparedInputColumns CHostMachine::PrepareInputColumns(const CHostMachine* source) const
{
    PreparedInputColumns prepared;
    prepared.reserve(patterns.size());
    for (const auto& [patternName, pattern] : patterns)
        prepared.emplace_back(pattern, pattern->PrepareInputColumn(source));
    return prepared;
}

void CHostMachine::AddInputColumnToPatterns(CMachineConnection& connection, PreparedInputColumns& prepared)
{
    auto next = prepared.begin();
    for (auto& [patternName, pattern] : patterns) {
        // A pattern made since the columns were prepared gets its own here.
        std::unique_ptr<CInputColumn> column;
        // Both sequences are in name order, so prepared is walked in step with the map; a pattern
        // with no matching entry is passed a null column.
        if (next != prepared.end() && next->first == pattern)
            column = std::move((next++)->second);
        pattern->AddInputColumn(connection, std::move(column));
    }
}

void CHostMachine::DetachInputColumnFromPatterns(CMachineConnection& connection)
{
    for (auto& [patternName, pattern] : patterns)
        pattern->DetachInputColumn(connection);
}

size_t CHostMachine::DetachedColumnCountOf(const CHostMachine* source) const
{
    size_t count = 0;
    for (const auto& [patternName, pattern] : patterns)
        count += pattern->DetachedColumnCountOf(source);
    return count;
}

void CHostMachine::TakeDetachedColumnsOf(const CHostMachine* source, std::vector<std::unique_ptr<CInputColumn>>& into)
{
    for (auto& [patternName, pattern] : patterns)
        pattern->TakeDetachedColumnsOf(source, into);
}

CHostMachine::PreparedTracks CHostMachine::PreparePatternTracks(int count) const
{
    PreparedTracks prepared;
    prepared.reserve(patterns.size());
    for (const auto& [patternName, pattern] : patterns)
        prepared.emplace_back(pattern, pattern->PrepareTracks(count));
    return prepared;
}

// Either every pattern swaps or none does. All pairs are checked first, and false is returned,
// leaving prepared untouched, if a pattern was added or removed since PreparePatternTracks, if the
// order differs, or if a prepared set does not fit.
bool CHostMachine::SwapPatternTracks(PreparedTracks& prepared)
{
    if (prepared.size() != patterns.size())
        return false;
    auto next = prepared.begin();
    for (const auto& [patternName, pattern] : patterns) {
        if (next->first != pattern || !pattern->FitsTracks(next->second))
            return false;
        ++next;
    }
    for (auto& [pattern, columns] : prepared)
        pattern->SwapTracks(columns);
    return true;
}

void CHostMachine::DeleteAllPatterns()
{
    // Each pass takes the first entry. The tracks stop playing the pattern and drop its name
    // before the map entry and the pattern are freed, so no track is left pointing at it.
    while (!patterns.empty()) {
        auto first = patterns.begin();
        std::string patternName = first->first;
        CPattern* pattern = first->second;
        song.ReleasePatternInTracks(*this, pattern);
        song.ReplacePatternInTracks(*this, patternName, nullptr);
        patterns.erase(first);
        delete pattern;
    }
}

CPattern* CHostMachine::FindPattern(const std::string& patternName) const
{
    auto found = patterns.find(patternName);
    return found == patterns.end() ? nullptr : found->second;
}

// Builds the map node through a throwaway map, so the allocation happens here, outside the lock;
// inserting a node handle later allocates nothing.
CHostMachine::PatternEntry CHostMachine::MakePatternEntry(const std::string& patternName, CPattern* pattern)
{
    std::map<std::string, CPattern*> one;
    return one.extract(one.emplace(patternName, pattern).first);
}

CPattern* CHostMachine::FileNewPattern(PatternEntry& entry, std::unique_ptr<CPattern>& pattern)
{
    CSongLockHold lock(song);
    if (!lock)
        return nullptr;
    // insert refuses a name that was filed after MakePattern's own check; the pattern is then
    // still owned by the caller's unique_ptr.
    auto filed = patterns.insert(std::move(entry));
    if (!filed.inserted) {
        entry = std::move(filed.node);  // freed by the caller, after the lock
        return nullptr;
    }
    // From here the map holds the pattern through its raw pointer.
    return pattern.release();
}

CPattern* CHostMachine::NewPattern(const std::string& patternName, int rows)
{
    return IsValidPatternName(patternName) ? MakePattern(patternName, rows) : nullptr;
}

CPattern* CHostMachine::NewStoredPattern(const std::string& patternName, int rows)
{
    return IsStorablePatternName(patternName) ? MakePattern(patternName, rows) : nullptr;
}

std::string CHostMachine::FreePatternName(int* next) const
{
    // Tries names from *next (or 0) upward, zero-padded to two digits. With 00 and 01 taken and
    // *next at 0, it returns 02 and sets *next to 3. Numbers from 100 up get three digits.
    for (int n = next != nullptr ? *next : 0;; ++n) {
        char number[16];
        std::snprintf(number, sizeof number, "%02d", n);
        if (patterns.count(number) == 0) {
            if (next != nullptr)
                *next = n + 1;
            return number;
        }
    }
}

CPattern* CHostMachine::MakePattern(const std::string& patternName, int rows)
{
    // Checked early so nothing is built for a bad request; FileNewPattern still refuses a name
    // filed in the meantime.
    if (!IsValidPatternRowCount(rows) || patterns.count(patternName) != 0)
        return nullptr;
    // Made before the lock is taken: a long pattern takes a while to fill.
    std::unique_ptr<CPattern> pattern;
    PatternEntry entry;
    try {
        pattern = std::make_unique<CPattern>(*this, rows);
        entry = MakePatternEntry(patternName, pattern.get());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return FileNewPattern(entry, pattern);
}

CPattern* CHostMachine::NewPatternCopy(const std::string& patternName, const CPattern& source)
{
    // Only a pattern of this machine is copied.
    if (&source.GetMachine() != this || !IsValidPatternName(patternName) || patterns.count(patternName) != 0)
        return nullptr;
    std::unique_ptr<CPattern> pattern;
    PatternEntry entry;
    try {
        pattern = std::make_unique<CPattern>(source);
        entry = MakePatternEntry(patternName, pattern.get());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return FileNewPattern(entry, pattern);
}

bool CHostMachine::RemovePattern(CPattern* pattern)
{
    // Declared first: the pattern and its entry are freed after the lock.
    std::unique_ptr<CPattern> gone;
    PatternEntry entry;
    CSongLockHold lock(song);
    if (!lock)
        return false;
    // Matched by pointer. False if the lock could not be had or the pattern is not this machine's.
    for (auto it = patterns.begin(); it != patterns.end(); ++it) {
        if (it->second != pattern)
            continue;
        // A track playing it stops first, then the events forget its name.
        song.ReleasePatternInTracks(*this, pattern);
        song.ReplacePatternInTracks(*this, it->first, nullptr);
        entry = patterns.extract(it);
        gone.reset(pattern);
        return true;
    }
    return false;
}

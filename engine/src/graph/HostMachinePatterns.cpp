// How a machine's patterns follow its connections and track counts, and how
// patterns are made and removed. Every change here is one the player could
// observe, so it happens under the song lock.
#include "graph/HostMachine.h"
#include "graph/SongLock.h"
#include "pattern/Pattern.h"

#include <new>

void CHostMachine::AddInputColumnToPatterns(CMachineConnection& connection)
{
    for (auto& [patternName, pattern] : patterns)
        pattern->AddInputColumn(connection);
}

void CHostMachine::DetachInputColumnFromPatterns(CMachineConnection& connection)
{
    for (auto& [patternName, pattern] : patterns)
        pattern->DetachInputColumn(connection);
}

// Only one loop runs for any pair: from 4 to 2 removes the last track twice in every pattern, from
// 2 to 4 adds two, and equal counts change nothing.
void CHostMachine::ResizePatternTracks(int from, int to)
{
    for (auto& [patternName, pattern] : patterns) {
        for (int t = from; t > to; --t)
            pattern->RemoveLastTrack();
        for (int t = from; t < to; ++t)
            pattern->AddTrack();
    }
}

void CHostMachine::DeleteAllPatterns()
{
    // Taking the map's first entry each pass avoids holding an iterator across the erase. Tracks
    // drop the pattern and then its name before the entry and the object go.
    while (!patterns.empty()) {
        auto first = patterns.begin();
        // Copied, because the erase destroys the key.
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

CPattern* CHostMachine::FilePattern(const std::string& patternName, std::unique_ptr<CPattern> pattern)
{
    try {
        // The map holds the raw pointer while the unique_ptr still owns it, so a throwing emplace
        // frees the pattern. The release comes only after the map holds the pointer.
        patterns.emplace(patternName, pattern.get());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return pattern.release();
}

CPattern* CHostMachine::NewPattern(const std::string& patternName, int rows)
{
    // Checked before the song lock, so a bad name or row count never waits for it.
    if (!IsValidPatternName(patternName) || !IsValidPatternRowCount(rows))
        return nullptr;
    CSongLockHold lock(song);
    // Failing to get the lock, or a name already in use, refuses before anything is made.
    if (!lock || patterns.count(patternName) != 0)
        return nullptr;
    try {
        return FilePattern(patternName, std::make_unique<CPattern>(*this, rows));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

CPattern* CHostMachine::NewPatternCopy(const std::string& patternName, const CPattern& source)
{
    if (&source.GetMachine() != this || !IsValidPatternName(patternName))
        return nullptr;
    CSongLockHold lock(song);
    if (!lock || patterns.count(patternName) != 0)
        return nullptr;
    try {
        return FilePattern(patternName, std::make_unique<CPattern>(source));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool CHostMachine::RemovePattern(CPattern* pattern)
{
    CSongLockHold lock(song);
    if (!lock)
        return false;
    // Searched by pointer because the map is keyed by name; a pattern this machine does not own
    // returns false and is not deleted.
    for (auto it = patterns.begin(); it != patterns.end(); ++it) {
        if (it->second != pattern)
            continue;
        std::string patternName = it->first;
        // A track playing it stops first, then the events forget its name.
        song.ReleasePatternInTracks(*this, pattern);
        song.ReplacePatternInTracks(*this, patternName, nullptr);
        patterns.erase(it);
        delete pattern;
        return true;
    }
    return false;
}

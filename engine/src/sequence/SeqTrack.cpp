/*
 * Keeps a track's events as a vector indexed by song position, where an empty name means no event.
 * The player drives it in order: StartEvent at a position picks a pattern or a special state, Tick
 * hands the current row to the machine, and AdvanceRow moves on or stops. The track marks the
 * pattern it plays through the pattern's atomic playingTrack. It clears that mark when it changes
 * pattern, when the pattern is deleted and when the track is destroyed.
 */
#include "sequence/SeqTrack.h"

#include "hostmachine/HostMachine.h"
#include "pattern/Pattern.h"
#include "pattern/PatternCells.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsSpecialText(const char* text)
{
    // Exact matches only: "<mutex>" or "<Mute>" count as ordinary names.
    return std::strcmp(text, SeqMuteText) == 0 || std::strcmp(text, SeqBreakText) == 0 ||
           std::strcmp(text, SeqThruText) == 0;
}

}  // namespace

// The '<' test skips the string compares for ordinary pattern names.
bool SeqEvent::IsSpecial() const { return !name.empty() && name[0] == '<' && IsSpecialText(name.c_str()); }

// Takes this track's mark off its pattern, so the pattern keeps no pointer to a destroyed track.
CSeqTrack::~CSeqTrack() { SetCurrentPattern(nullptr); }

const SeqEvent* CSeqTrack::GetEvent(int position) const
{
    // Positions past the vector read like empty events.
    if (position < 0 || position >= GetEventCount() || events[static_cast<size_t>(position)].IsEmpty())
        return nullptr;
    return &events[static_cast<size_t>(position)];
}

bool CSeqTrack::SetEvent(int position, const char* text, bool loop)
{
    if (position < 0 || position >= MaxSequencePosition)
        return false;
    bool clear = text == nullptr || *text == '\0';
    // Without a machine, only the special texts or a clear are accepted.
    if (!clear && !IsSpecialText(text) && (!machine || machine->patterns.count(text) == 0))
        return false;
    if (position >= GetEventCount()) {
        // Clearing past the end succeeds without growing the vector.
        if (clear)
            return true;
        // Positions in between stay empty: setting position 10 with 3 events gives 11, with
        // positions 3 to 9 empty.
        events.resize(static_cast<size_t>(position) + 1);
    }
    SeqEvent& event = events[static_cast<size_t>(position)];
    event.name = clear ? std::string() : std::string(text);
    event.loop = loop;
    return true;
}

bool CSeqTrack::InsertRows(int position, int count)
{
    // Written as a subtraction, so count plus size cannot overflow; with 1048570 events at most 6
    // more fit.
    if (position < 0 || position >= GetEventCount() || count <= 0 || count > MaxSequencePosition - GetEventCount())
        return false;
    events.insert(events.begin() + position, static_cast<size_t>(count), SeqEvent{});
    return true;
}

bool CSeqTrack::DeleteRows(int position, int count)
{
    if (position < 0 || position >= GetEventCount() || count <= 0)
        return false;
    // Trims count to the end: with 5 events, position 3 and count 10, only 2 are deleted.
    count = std::min(count, GetEventCount() - position);
    events.erase(events.begin() + position, events.begin() + position + count);
    return true;
}

void CSeqTrack::ReplacePattern(const std::string& oldName, const std::string* newName)
{
    for (SeqEvent& event : events) {
        if (!event.IsEmpty() && event.name == oldName)
            event.name = newName ? *newName : std::string();
    }
}

void CSeqTrack::SetCurrentPattern(CPattern* pattern)
{
    // Two tracks may play one pattern: only this track's mark is taken away.
    if (currentPattern) {
        CSeqTrack* self = this;
        // Clears the mark only while it still names this track; another track's later mark stays.
        currentPattern->playingTrack.compare_exchange_strong(self, nullptr);
    }
    currentPattern = pattern;
    if (pattern)
        pattern->playingTrack.store(this);
}

void CSeqTrack::StartEvent(int position)
{
    const SeqEvent* event = GetEvent(position);
    if (!event || !machine)
        return;
    if (event->IsSpecial()) {
        // IsSpecial has already matched one of the three texts, so the second character tells them
        // apart.
        switch (event->name[1]) {
        case 'b':
            SetPlayState(SeqPlayIdle);
            machine->SetSequenceState(SequenceStateNormal);
            break;
        case 'm':
            SetPlayState(SeqPlayMuted);
            machine->SetSequenceState(SequenceStateMuted);
            break;
        case 't':
            SetPlayState(SeqPlayThru);
            machine->SetSequenceState(SequenceStateThru);
            break;
        default: break;
        }
        return;
    }
    auto found = machine->patterns.find(event->name);
    if (found == machine->patterns.end())
        return;  // a name that lost its pattern plays as no event
    // A pattern always starts at row 0, even when the same pattern was already playing.
    SetRow(0);
    SetCurrentPattern(found->second);
    SetPlayState(event->loop ? SeqPlayLooped : SeqPlayOnce);
    machine->SetSequenceState(SequenceStateNormal);
}

bool CSeqTrack::IsPlayingPattern() const
{
    int state = GetPlayState();
    return (state == SeqPlayOnce || state == SeqPlayLooped) && currentPattern;
}

void CSeqTrack::Tick()
{
    const int at = GetRow();
    // A row past the end, as after the pattern lost rows, applies nothing.
    if (!IsPlayingPattern() || !machine || at >= currentPattern->GetRowCount())
        return;
    const CPattern& pattern = *currentPattern;
    if (machine->GetLayout().numGlobalParameters > 0)
        machine->ApplyPatternGlobalRow(pattern.GlobalRow(at));
    if (machine->GetLayout().numTrackParameters > 0) {
        // Only tracks that both have: 8 columns on a 4-track machine apply 4.
        int tracks = std::min(pattern.GetTrackColumnCount(), machine->GetTrackCount());
        for (int t = 0; t < tracks; ++t)
            machine->ApplyPatternTrackRow(t, pattern.TrackRow(t, at));
    }
    ApplyInputColumns(pattern, at);
}

void CSeqTrack::ApplyInputColumns(const CPattern& pattern, int at)
{
    MachineKind kind = machine->GetType();
    // Generators have no inputs, so their input columns are skipped.
    if (kind == MachineKindGenerator)
        return;
    for (const auto& column : pattern.InputColumns()) {
        CMachineConnection* connection = column->connection;
        if (!connection)
            continue;
        uint32_t cell = LoadInputCell(column->cells[static_cast<size_t>(at)]);
        // Amplitude sits in the low 16 bits and pan in the high 16. A half at InputHalfEmpty or
        // above holds no value, and only the master takes pan.
        uint32_t amp = cell & 0xFFFFu;
        uint32_t pan = cell >> 16;
        if (amp < InputHalfEmpty)
            connection->amp.store(static_cast<int>(amp), std::memory_order_relaxed);
        if (kind == MachineKindMaster && pan < InputHalfEmpty)
            connection->pan.store(static_cast<int>(pan), std::memory_order_relaxed);
    }
}

void CSeqTrack::AdvanceRow()
{
    if (!IsPlayingPattern())
        return;
    int next = GetRow();
    // Records the tick at which the pattern starts from row 0, including each new pass of a loop.
    if (next == 0 && machine)
        startTick = machine->GetSong().tickCounter;
    ++next;
    if (next >= currentPattern->GetRowCount()) {
        // A pattern played once goes idle with the row left at the row count, for example 16 after
        // row 15 of 16.
        if (GetPlayState() == SeqPlayLooped)
            next = 0;
        else
            SetPlayState(SeqPlayIdle);
    }
    SetRow(next);
}

void CSeqTrack::PatternDeleted(CPattern* pattern)
{
    // A null pattern, or one this track does not play, changes nothing.
    if (pattern != currentPattern || !pattern)
        return;
    SetCurrentPattern(nullptr);
    SetRow(0);
    SetPlayState(SeqPlayIdle);
}

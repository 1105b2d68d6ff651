#include "sequence/SeqTrack.h"

#include "graph/HostMachine.h"
#include "pattern/Pattern.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsSpecialText(const char* text)
{
    return std::strcmp(text, SeqMuteText) == 0 || std::strcmp(text, SeqBreakText) == 0 ||
           std::strcmp(text, SeqThruText) == 0;
}

}  // namespace

CSeqTrack::~CSeqTrack() { SetCurrentPattern(nullptr); }

const SeqEvent* CSeqTrack::GetEvent(int position) const
{
    if (position < 0 || position >= GetEventCount() || events[static_cast<size_t>(position)].IsEmpty())
        return nullptr;
    return &events[static_cast<size_t>(position)];
}

bool CSeqTrack::SetEvent(int position, const char* text, bool loop)
{
    if (position < 0 || position >= MaxSequencePosition)
        return false;
    bool clear = text == nullptr || *text == '\0';
    if (!clear) {
        if (text[0] == '<') {
            if (!IsSpecialText(text))
                return false;
        } else if (!machine || machine->patterns.count(text) == 0) {
            return false;
        }
    }
    if (position >= GetEventCount()) {
        if (clear)
            return true;
        events.resize(static_cast<size_t>(position) + 1);
    }
    SeqEvent& event = events[static_cast<size_t>(position)];
    event.name = clear ? std::string() : std::string(text);
    event.loop = loop;
    return true;
}

bool CSeqTrack::InsertRows(int position, int count)
{
    if (position < 0 || position >= GetEventCount() || count <= 0 || count > MaxSequencePosition - GetEventCount())
        return false;
    events.insert(events.begin() + position, static_cast<size_t>(count), SeqEvent{});
    return true;
}

bool CSeqTrack::DeleteRows(int position, int count)
{
    if (position < 0 || position >= GetEventCount() || count <= 0)
        return false;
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
        switch (event->name[1]) {
        case 'b':
            playState = SeqPlayIdle;
            machine->SetSequenceState(SequenceStateNormal);
            break;
        case 'm':
            playState = SeqPlayMuted;
            machine->SetSequenceState(SequenceStateMuted);
            break;
        case 't':
            playState = SeqPlayThru;
            machine->SetSequenceState(SequenceStateThru);
            break;
        default: break;
        }
        return;
    }
    auto found = machine->patterns.find(event->name);
    if (found == machine->patterns.end())
        return;  // a name that lost its pattern plays as no event
    row = 0;
    SetCurrentPattern(found->second);
    playState = event->loop ? SeqPlayLooped : SeqPlayOnce;
    machine->SetSequenceState(SequenceStateNormal);
}

void CSeqTrack::Tick()
{
    if ((playState != SeqPlayOnce && playState != SeqPlayLooped) || !currentPattern || !machine ||
        row >= currentPattern->GetRowCount())
        return;
    const CPattern& pattern = *currentPattern;
    if (machine->GetLayout().numGlobalParameters > 0)
        machine->ApplyPatternGlobalRow(pattern.GlobalRow(row));
    if (machine->GetLayout().numTrackParameters > 0) {
        int tracks = std::min(pattern.GetTrackColumnCount(), machine->GetTrackCount());
        for (int t = 0; t < tracks; ++t)
            machine->ApplyPatternTrackRow(t, pattern.TrackRow(t, row));
    }
    ApplyInputColumns(pattern);
}

void CSeqTrack::ApplyInputColumns(const CPattern& pattern)
{
    MachineKind kind = machine->GetType();
    if (kind == MachineKindGenerator)
        return;
    for (const auto& column : pattern.InputColumns()) {
        CMachineConnection* connection = column->connection;
        if (!connection)
            continue;
        uint32_t cell = column->cells[static_cast<size_t>(row)];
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
    if ((playState != SeqPlayOnce && playState != SeqPlayLooped) || !currentPattern)
        return;
    if (row == 0 && machine)
        startTick = machine->GetSong().tickCounter;
    ++row;
    if (row >= currentPattern->GetRowCount()) {
        if (playState == SeqPlayLooped) {
            row = 0;
        } else {
            playState = SeqPlayIdle;
        }
    }
}

void CSeqTrack::PatternDeleted(CPattern* pattern)
{
    if (pattern != currentPattern || !pattern)
        return;
    SetCurrentPattern(nullptr);
    row = 0;
    playState = SeqPlayIdle;
}

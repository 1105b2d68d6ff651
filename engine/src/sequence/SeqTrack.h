// One track of the sequence: events at song positions, bound to one machine.
// At each tick of a playing song the track starts the event at the position,
// hands the current row of its pattern to the machine and moves on a row.
//
// Events are set, inserted and deleted under the song lock; StartEvent, Tick
// and AdvanceRow run on the player's thread under the player's hold.
#pragma once

#include <atomic>
#include <string>
#include <vector>

class CHostMachine;
class CPattern;

enum SeqPlayState : int {
    SeqPlayIdle = 0,
    SeqPlayOnce = 1,
    SeqPlayLooped = 2,
    SeqPlayMuted = 3,
    SeqPlayThru = 4,
};

inline constexpr const char* SeqMuteText = "<mute>";
inline constexpr const char* SeqBreakText = "<break>";
inline constexpr const char* SeqThruText = "<thru>";

// Events live at positions 0 .. MaxSequencePosition - 1: at 125 beats per
// minute and 4 ticks per beat that is some 35 hours of song, and it keeps a
// mistyped or damaged position from asking for more than a few tens of
// megabytes of events.
constexpr int MaxSequencePosition = 1 << 20;

struct SeqEvent {
    std::string name;  // a pattern name, one of the special texts, or empty
    bool loop = false;

    bool IsEmpty() const { return name.empty(); }
    // One of the three special texts; a pattern never bears one of them
    // (IsStorablePatternName), though a song may name one "<" something.
    bool IsSpecial() const;
};

class CSeqTrack {
public:
    explicit CSeqTrack(CHostMachine* machine = nullptr) : machine(machine) {}
    ~CSeqTrack();
    CSeqTrack(const CSeqTrack&) = delete;
    CSeqTrack& operator=(const CSeqTrack&) = delete;

    // Sets the event at a position; text nullptr or "" clears it. Refused
    // (false, nothing changes) for a position outside 0..MaxSequencePosition-1
    // or a text that is neither "<mute>", "<break>", "<thru>" nor a pattern
    // of the machine. Clearing never shortens the events.
    bool SetEvent(int position, const char* text, bool loop);
    // Inserts count empty positions before position, which must lie inside
    // the events; refused when the events would grow past MaxSequencePosition.
    bool InsertRows(int position, int count);
    // Deletes up to count positions from position, which must lie inside the events.
    bool DeleteRows(int position, int count);
    // Every event naming oldName names newName instead, or is emptied (nullptr).
    void ReplacePattern(const std::string& oldName, const std::string* newName);

    // Player side.
    void StartEvent(int position);
    void Tick();
    void AdvanceRow();
    // Forgets the pattern when it is the one playing.
    void PatternDeleted(CPattern* pattern);

    CHostMachine* GetMachine() const { return machine; }
    void SetMachine(CHostMachine* owner) { machine = owner; }
    const std::vector<SeqEvent>& Events() const { return events; }
    int GetEventCount() const { return static_cast<int>(events.size()); }
    // The event at a position, or nullptr for an empty or unset one.
    const SeqEvent* GetEvent(int position) const;

    CPattern* GetCurrentPattern() const { return currentPattern; }
    // The row the next tick plays and the play state: written by the player,
    // read by the editor's play line on any thread.
    int GetRow() const { return row.load(std::memory_order_relaxed); }
    int GetPlayState() const { return playState.load(std::memory_order_relaxed); }
    unsigned GetStartTick() const { return startTick; }

private:
    void SetCurrentPattern(CPattern* pattern);
    void ApplyInputColumns(const CPattern& pattern, int at);
    bool IsPlayingPattern() const;
    void SetRow(int value) { row.store(value, std::memory_order_relaxed); }
    void SetPlayState(int state) { playState.store(state, std::memory_order_relaxed); }

    CHostMachine* machine;
    std::vector<SeqEvent> events;
    CPattern* currentPattern = nullptr;
    unsigned startTick = 0;
    std::atomic<int> row{0};
    std::atomic<int> playState{SeqPlayIdle};
};

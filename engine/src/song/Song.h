// The song document: the machines (the master first), the sequence tracks,
// the wave table, the loop and end positions and the play position, and the
// song lock that keeps the editor side and the player apart.
//
// Structural changes take the lock and check that they got it before they
// change anything: a time-out leaves the song as it was. Single values (the
// positions below, pattern cells) are written without it and the player takes
// them at its next tick.
//
// Output hold, the hand-shake with the player
// -------------------------------------------
// Stop(true) raises the output hold and waits, in 10 ms steps, until the
// player acknowledges it; Play() or ReleaseOutput() lowers it. Two atomic
// flags carry it: outputHold (raised by the editor side) and
// holdAcknowledged (set by the player; it starts true, as no player has run
// yet). At the top of every driver callback, and once more right after it
// has taken LockForPlayer(), the player asks whether the hold is raised:
//   - OutputHeld() true: it calls AcknowledgeHold() and returns silence
//     without ticking or rendering (after the lock: Unlock first);
//   - PlayerOutputHeld() does both in one call and, when the hold is down,
//     withdraws the acknowledgement, so that the next Stop(true) waits for a
//     fresh one.
// The second check closes the gap of a callback that passed the first one
// just before the hold went up and then waited for the lock. Stop(true) ends
// even when the driver has stopped calling back: it waits at most
// StopWaitLimit for the acknowledgement, then takes and gives back the song
// lock; once it has had the lock no callback is half-way through, and every
// later one sees the hold.
#pragma once

#include "player/PlayerSong.h"
#include "graph/SongGraph.h"
#include "sequence/SeqTrack.h"
#include "wave/WaveTable.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct CMachineType;

// Where the song finds machine types by name (case-insensitive): the machine
// type registry, or an in-process list in tests.
class CMachineTypeFinder {
public:
    virtual const CMachineType* FindMachineType(std::string_view name) const = 0;

protected:
    ~CMachineTypeFinder() = default;
};

inline constexpr const char* InvalidMachineNameText = "Invalid name";
inline constexpr const char* MasterTypeName = "Master";

class CSong : public CSongGraph, public IPlayerSong {
public:
    static constexpr int DefaultLoopStart = 0;
    static constexpr int DefaultLoopEnd = 16;
    static constexpr int DefaultSongEnd = 16;
    static constexpr std::chrono::milliseconds StopWaitStep{10};
    static constexpr std::chrono::milliseconds StopWaitLimit{1000};

    // services are lent by the song session (see CSongServices).
    explicit CSong(const CMachineTypeFinder* types = nullptr, const CSongServices& services = {});
    ~CSong() override;

    void SetMachineTypes(const CMachineTypeFinder* types) { machineTypes = types; }

    // A fresh document gets its master ("Master" of the built-in type).
    bool OnNewDocument();

    CHostMachine* FindMachine(std::string_view name) const;
    bool MachineNameExists(std::string_view name) const { return FindMachine(name) != nullptr; }
    // A machine appended to the list and named; its plug-in is not yet
    // initialised. nullptr for a type nobody knows, a plug-in that makes no
    // object, or the lock not obtained.
    CHostMachine* CreateMachine(std::string_view typeName, const std::string& name);
    CHostMachine* CreateMachine(const CMachineType& type, const std::string& name);
    // A fully initialised new machine (Init, attributes, parameter state, a
    // first tick). An empty or existing name is refused with "Invalid name".
    CHostMachine* NewMachine(std::string_view typeName, const std::string& name);
    CHostMachine* NewMachine(const CMachineType& type, const std::string& name);
    // Deletes a machine with its sequence tracks (a track that plays its
    // patterns goes with it). The master is never removed.
    bool RemoveMachine(CHostMachine* machine);

    // Stops the sequence and every plug-in; with wait also holds the player
    // silent (see above). Called without holding the song lock.
    void Stop(bool wait);
    // Lowers the hold and lets the sequence run.
    void Play();
    // The hold alone, for a driver switch: raised and acknowledged (as by
    // Stop(true)) or lowered, while the sequence and the plug-ins stay as
    // they are. Called without holding the song lock.
    void HoldOutput();
    void ReleaseOutput();
    bool IsPlaying() const { return playing.load(std::memory_order_relaxed); }
    // Player side of the hold, see above.
    bool OutputHeld() const noexcept override { return outputHold.load(std::memory_order_acquire); }
    void AcknowledgeHold() noexcept override { holdAcknowledged.store(true, std::memory_order_release); }
    bool PlayerOutputHeld() noexcept
    {
        if (outputHold.load(std::memory_order_acquire)) {
            holdAcknowledged.store(true, std::memory_order_release);
            return true;
        }
        holdAcknowledged.store(false, std::memory_order_release);
        return false;
    }

    // One tick of the song, on the player's thread under its hold of the lock,
    // after the tick counter moved on and before the master's tick.
    void Tick() override;

    // Clears the song to the master alone (no patterns, tracks or waves,
    // default loop and tempo); the output hold stays raised until Play or
    // ReleaseOutput, so that a song can be read into it with the player
    // silent. The editor asks its save question before. False when the
    // lock was not obtained.
    bool NewSong();

    // Tracks, under the lock. AddTrack gives nullptr for a machine that is not
    // in the song or a lock time-out.
    CSeqTrack* AddTrack(CHostMachine* machine);
    bool DeleteTrack(int index);
    // The tracks at a and b change places (the later of two tracks bound to
    // one machine writes last); false for an index outside the list.
    bool SwapTracks(int a, int b);
    const std::vector<std::unique_ptr<CSeqTrack>>& Tracks() const { return tracks; }

    void ReplacePatternInTracks(CHostMachine& machine, const std::string& oldName,
                                const std::string* newName) override;
    void ReleasePatternInTracks(CHostMachine& machine, CPattern* pattern) override;

    CWaveTable& GetWaveTable() { return waveTable; }

    // The song counts as modified at all times, so the save question comes
    // whenever the song is replaced or closed.
    bool IsModified() const { return modified; }
    void SetModifiedFlag() { modified = true; }

    // Single values, written without the lock.
    std::atomic<int> loopStart{DefaultLoopStart};
    std::atomic<int> loopEnd{DefaultLoopEnd};
    std::atomic<int> songEnd{DefaultSongEnd};
    std::atomic<int> position{0};
    // The tick count when the position last was loopStart; the sequence
    // editor reads it and shifts it when it moves the play position.
    std::atomic<unsigned> loopStartTick{0};

    // The song's info text (read and written with the song file).
    std::string infoText;

private:
    // What a machine going away is told to the services that hold it,
    // before the machine frees its patterns and its plug-in: first the MIDI
    // input drops its bindings (no controller moves it any more), then the
    // editor lets go of it, then the event timer drops its queued events
    // (none reaches the plug-in any more).
    void ReleaseMachine(CHostMachine& machine);
    void WaitForPlayerHold();
    void DeleteTracksOf(const CHostMachine* machine);
    CHostMachine* NewMachineLocked(const CMachineType* type, const std::string& name);

    const CMachineTypeFinder* machineTypes;
    std::vector<std::unique_ptr<CSeqTrack>> tracks;
    CWaveTable waveTable;
    std::atomic<bool> playing{false};
    std::atomic<bool> outputHold{false};
    std::atomic<bool> holdAcknowledged{true};
    bool modified = true;
};

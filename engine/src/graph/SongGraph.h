// The part of the song document that the machine graph needs: the machine
// list (master first), the song lock, the loop check and the state the graph
// shares while it plays. The song document derives from it.
#pragma once

#include "graph/SongLock.h"
#include "graph/SongServices.h"
#include "notify/EditorNotify.h"

#include <atomic>
#include <chrono>
#include <string>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CHostMachine;
class CPattern;

constexpr int MaxBlockFrames = 256;

// Receives the analysed machine's samples for the Signal Analysis window.
class CAnalysisSink {
public:
    virtual ~CAnalysisSink() = default;
    // samples is nullptr when the machine delivered nothing: n zeros.
    virtual void Feed(const float* samples, int n) = 0;
};

class CSongGraph : public ISongLock {
public:
    // services are lent by the song session and must outlive the song; a
    // song without a playback state makes its own.
    explicit CSongGraph(const CSongServices& services = {});
    CSongGraph(const CSongGraph&) = delete;
    CSongGraph& operator=(const CSongGraph&) = delete;
    virtual ~CSongGraph();

    const CSongServices& Services() const { return services; }
    // The services lent after the song was made (they need the song). On the
    // user-interface thread, while no machine is being made or removed.
    void SetHostCallbacks(CHostCallbacks* callbacks) { services.hostCallbacks = callbacks; }
    void SetMidiInput(CMidiInput* input) { services.midiInput = input; }
    // Where the song and its machines tell the editor; silent without one.
    // Any thread: it is set once, with the song.
    CEditorNotify& Notify() const { return services.notify ? *services.notify : silentNotify; }
    CPlayback& GetPlayback() const { return *services.playback; }

    // Editor-side song lock: re-entrant on the holding thread, 2000 ms
    // time-out. On a time-out the user is told and false comes back: the
    // caller then leaves the song as it is.
    bool Lock() override;
    // The player's hold for one driver callback (4000 ms). While it is held,
    // Lock on the player's thread (a plug-in locking the song) nests.
    bool LockForPlayer();
    // The same hold with the caller's time-out, telling nobody on failure:
    // the player posts its own, rate-limited message.
    bool TryLockFor(std::chrono::milliseconds timeout) { return LockWithin(timeout, nullptr); }
    // Releases one level; does nothing on a thread that holds no lock.
    void Unlock() override;
    bool HeldByThisThread() const;

    // Loop check: from the master (machine 0) through the inputs, no machine
    // may be reached more than 101 times.
    bool CheckGraph();

    std::vector<CHostMachine*>& Machines() { return machines; }
    // Position in the machine list, 0xFFFF when the machine is not in it.
    int GetMachineIndex(const CHostMachine* machine) const;

    // The one soloed generator, or none; anything else is refused.
    bool SetSoloMachine(CHostMachine* machine);
    CHostMachine* GetSoloMachine() const { return soloMachine.load(std::memory_order_acquire); }

    void SetAnalysedMachine(CHostMachine* machine, CAnalysisSink* sink);
    CHostMachine* GetAnalysedMachine() const { return analysedMachine.load(std::memory_order_acquire); }
    // Feeds the ring when machine is the analysed one, once per work block.
    void FeedAnalysis(const CHostMachine* machine, const float* samples, int n);

    // Forgets every reference to a machine that is going away.
    void ForgetMachine(const CHostMachine* machine);

    // The sequence follows its machines' patterns; a song with tracks
    // overrides these. Called under the song lock.
    // Every event of the machine's tracks naming oldName names newName, or
    // is emptied when newName is nullptr.
    virtual void ReplacePatternInTracks(CHostMachine& /*machine*/, const std::string& /*oldName*/,
                                        const std::string* /*newName*/)
    {
    }
    // Every track of the machine that plays the pattern stops playing it.
    virtual void ReleasePatternInTracks(CHostMachine& /*machine*/, CPattern* /*pattern*/) {}

    // Advanced by the player: once per tick and once per master work block.
    unsigned tickCounter = 0;
    unsigned workCounter = 0;
    // Buffers that the master and effects hand to their sources.
    alignas(16) float sharedMonoBuffer[MaxBlockFrames] = {};
    alignas(16) float sharedStereoBuffer[2 * MaxBlockFrames] = {};

    std::atomic<bool> cpuMonitorOpen{false};
    std::atomic<bool> masterExists{false};

protected:
    std::vector<CHostMachine*> machines;

private:
    CSongServices services;
    std::unique_ptr<CPlayback> ownPlayback;
    mutable CEditorNotify silentNotify;

    bool LockWithin(std::chrono::milliseconds timeout, const char* timeoutText);

    // A timed lock made of a mutex and conditions, which every thread
    // checker understands (a timed mutex's timed wait is not seen by all).
    // Threads that wait queue up. A thread that unlocks and locks again at
    // once (the player, callback after callback; the MIDI input, batch
    // after batch) may overtake a waiter once; after that hold the lock is
    // handed to the waiter, so nobody waits longer than two holds per
    // thread ahead of it.
    struct Waiter {
        std::condition_variable wake;
        unsigned queuedDuring;  // the hold that was on when it queued
        bool granted = false;
        Waiter* next = nullptr;
    };
    void Leave(Waiter& waiter);  // under gate
    std::mutex gate;
    bool locked = false;
    unsigned holds = 0;             // counts every hold taken
    Waiter* firstWaiter = nullptr;  // the waiters live on their own stacks
    Waiter* lastWaiter = nullptr;
    std::atomic<std::thread::id> owner{};
    int depth = 0;  // levels beyond the first, touched by the owner only

    std::atomic<CHostMachine*> soloMachine{nullptr};
    std::atomic<CHostMachine*> analysedMachine{nullptr};
    std::atomic<CAnalysisSink*> analysisSink{nullptr};
    unsigned analysisFedStamp = ~0u;
};

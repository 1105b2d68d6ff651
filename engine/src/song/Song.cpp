/*
 * Implements the song document: the machine list with the master at index 0, the sequence tracks,
 * play-position stepping, and the editor's half of the output-hold hand-shake. CreateMachine
 * appends and names a machine under the song lock. NewMachine also checks the name and initialises
 * the plug-in. RemoveMachine reserves memory before locking, changes the lists under the lock, and
 * frees the patterns and columns it took only after the lock is released. Tick clamps and advances
 * the position within the loop. Stop and HoldOutput raise the hold and wait a bounded time for the
 * player to acknowledge it.
 */
#include "song/Song.h"

#include "events/EventTimer.h"
#include "graph/CurrentMachine.h"
#include "graph/MachineType.h"
#include "graph/SongLock.h"
#include "hostmachine/HostMachine.h"
#include "midi/MidiInput.h"
#include "notify/EditorNotify.h"
#include "pattern/Pattern.h"

#include <algorithm>
#include <climits>
#include <new>
#include <thread>

namespace {

bool SameNameIgnoringCase(std::string_view a, std::string_view b)
{
    // Only ASCII letters are folded and the lengths must match: "Drum" and "DRUM" are the same
    // name.
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

CSong::CSong(const CMachineTypeFinder* types, const CSongServices& services)
    : CSongGraph(services), machineTypes(types), waveTable(*this)
{
}

CSong::~CSong()
{
    // Tracks go first so that no track still points at a machine while the machines are deleted.
    tracks.clear();
    // Master first, as the list runs; each leaves the list before it goes.
    while (!machines.empty()) {
        CHostMachine* machine = machines.front();
        machines.erase(machines.begin());
        ReleaseMachine(*machine);
        delete machine;
    }
    waveTable.ClearAll();
}

void CSong::ReleaseMachine(CHostMachine& machine)
{
    const CSongServices& services = Services();
    // Each service may be absent, as with the default CSongServices, so each one is checked before
    // use.
    if (services.midiInput)
        services.midiInput->UnbindMachine(&machine);
    Notify().MachineDeleted(machine);
    if (services.eventTimer)
        services.eventTimer->DropEventsFor(&machine);
}

bool CSong::OnNewDocument()
{
    // The song is marked modified even when it already has a machine, and in that case no second
    // master is made.
    SetModifiedFlag();
    if (!machines.empty())
        return true;
    return CreateMachine(MasterTypeName, MasterTypeName) != nullptr;
}

CHostMachine* CSong::FindMachine(std::string_view name) const
{
    for (CHostMachine* machine : machines) {
        if (SameNameIgnoringCase(machine->GetName(), name))
            return machine;
    }
    return nullptr;
}

CHostMachine* CSong::CreateMachine(std::string_view typeName, const std::string& name)
{
    const CMachineType* type = machineTypes ? machineTypes->FindMachineType(typeName) : nullptr;
    return type ? CreateMachine(*type, name) : nullptr;
}

CHostMachine* CSong::CreateMachine(const CMachineType& type, const std::string& name)
{
    // The master is machine 0 and there is only one.
    if ((type.kind == MachineKindMaster) != machines.empty())
        return nullptr;
    CSongLockHold lock(*this);
    if (!lock)
        return nullptr;
    try {
        // Reserving before the machine exists means push_back cannot throw once the machine has
        // been made.
        machines.reserve(machines.size() + 1);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    CHostMachine* machine = CreateHostMachine(*this, type);
    if (!machine)
        return nullptr;
    machines.push_back(machine);
    machine->Rename(name);
    return machine;
}

CHostMachine* CSong::NewMachine(std::string_view typeName, const std::string& name)
{
    return NewMachineLocked(machineTypes ? machineTypes->FindMachineType(typeName) : nullptr, name);
}

CHostMachine* CSong::NewMachine(const CMachineType& type, const std::string& name)
{
    return NewMachineLocked(&type, name);
}

CHostMachine* CSong::NewMachineLocked(const CMachineType* type, const std::string& name)
{
    // The name is checked before the type, so an unusable name is reported even when the type is
    // unknown.
    if (name.empty() || MachineNameExists(name)) {
        Notify().PostMessage(InvalidMachineNameText, "Quom");
        return nullptr;
    }
    if (!type)
        return nullptr;
    CSongLockHold lock(*this);
    if (!lock)
        return nullptr;
    CHostMachine* machine = CreateMachine(*type, name);
    if (!machine)
        return nullptr;
    CMachinePlugin* plugin = machine->GetPlugin();
    // The machine is made current before its plug-in is called, as Stop does for each plug-in.
    SetCurrentMachine(machine);
    plugin->Init(nullptr);
    plugin->ApplyAttributes();
    machine->ResetParameterState();
    machine->PushParameters();
    return machine;
}

void CSong::DeleteTracksOf(const CHostMachine* machine)
{
    // Every track bound to the machine is removed, not only the first.
    std::erase_if(tracks, [machine](const auto& track) { return track->GetMachine() == machine; });
}

bool CSong::RemoveMachine(CHostMachine* machine)
{
    // The input columns the machine leaves in other machines' patterns go
    // with it, freed once the lock is given back. Room for them is made
    // first: those kept from earlier disconnections, and one for each
    // pattern of a machine it feeds now.
    std::vector<std::unique_ptr<CInputColumn>> leftColumns;
    // Removing X when A holds 1 detached column of X and 3 patterns and B holds none and 2
    // patterns gives room 6. A failed reservation returns before anything changes.
    size_t room = 0;
    for (CHostMachine* other : machines)
        if (other != machine)
            room += other->DetachedColumnCountOf(machine) + other->patterns.size();
    try {
        leftColumns.reserve(room);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The machine's own patterns leave it under the lock once no track
    // plays them, and are freed after it.
    struct PatternsGone {
        std::map<std::string, CPattern*> patterns;
        ~PatternsGone()
        {
            for (auto& [patternName, pattern] : patterns)
                delete pattern;
        }
    } patternsGone;
    CSongLockHold lock(*this);
    if (!lock)
        return false;
    auto found = std::find(machines.begin(), machines.end(), machine);
    // Index 0 is the master, which is never removed; a machine not in the list also gives false.
    if (found == machines.end() || found == machines.begin())
        return false;
    // The tracks go first, so no track is left playing or naming its patterns,
    // with or without a sequence editor to hear of the removal.
    DeleteTracksOf(machine);
    // The swap empties machine->patterns, so deleting the machine does not free them.
    patternsGone.patterns.swap(machine->patterns);
    machines.erase(found);
    ReleaseMachine(*machine);
    delete machine;
    for (CHostMachine* other : machines)
        other->TakeDetachedColumnsOf(machine, leftColumns);
    return true;
}

void CSong::Stop(bool wait)
{
    // Clearing playing before the lock stops Tick from advancing even when the lock times out, but
    // in that case the plug-ins are not stopped.
    playing.store(false, std::memory_order_relaxed);
    {
        CSongLockHold lock(*this);
        if (lock) {
            for (CHostMachine* machine : machines) {
                SetCurrentMachine(machine);
                machine->GetPlugin()->Stop();
            }
        }
    }
    if (wait)
        HoldOutput();
}

void CSong::HoldOutput()
{
    outputHold.store(true, std::memory_order_release);
    WaitForPlayerHold();
}

void CSong::ReleaseOutput() { outputHold.store(false, std::memory_order_release); }

void CSong::WaitForPlayerHold()
{
    // A driver that no longer calls back never acknowledges: the wait is
    // bounded. Taking the lock then shows no callback is half-way through.
    auto deadline = std::chrono::steady_clock::now() + StopWaitLimit;
    // At most 1000 ms, polled in 10 ms steps, about 100 checks.
    while (!holdAcknowledged.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(StopWaitStep);
    // If the lock is not obtained, the wait ends without it.
    if (Lock())
        Unlock();
}

void CSong::Play()
{
    // The hold is lowered before the sequence is set to run.
    ReleaseOutput();
    playing.store(true, std::memory_order_relaxed);
}

void CSong::Tick()
{
    // Both values are read once, so the whole tick uses one snapshot.
    bool play = playing.load(std::memory_order_relaxed);
    int pos = position.load(std::memory_order_relaxed);
    if (play) {
        int start = loopStart.load(std::memory_order_relaxed);
        // With loopStart 4, loopEnd 16 and songEnd 16, position 2 becomes 4 and position 20
        // becomes 0.
        if (pos < start)
            pos = start;
        if (pos > loopEnd.load(std::memory_order_relaxed) || pos > songEnd.load(std::memory_order_relaxed))
            pos = 0;
        // A position typed below 0 never reaches the tracks.
        if (pos < 0)
            pos = 0;
        if (pos == start)
            loopStartTick.store(tickCounter, std::memory_order_relaxed);
    }
    // Parameter changes are passed on even while stopped; only the tracks wait for play.
    for (CHostMachine* machine : machines) {
        machine->ClearPluginParameters();
        machine->TransferChangedParameters();
    }
    if (!play)
        return;
    for (const auto& track : tracks) {
        track->StartEvent(pos);
        track->Tick();
        track->AdvanceRow();
    }
    // A loop and song end at INT_MAX wrap like any other end.
    pos = pos < INT_MAX ? pos + 1 : INT_MAX;
    if (pos >= loopEnd.load(std::memory_order_relaxed))
        pos = loopStart.load(std::memory_order_relaxed);
    position.store(pos, std::memory_order_relaxed);
}

bool CSong::NewSong()
{
    // Stop takes the lock itself and waits for the player, so it runs before this function takes
    // the lock.
    Stop(true);
    CSongLockHold lock(*this);
    if (!lock)
        return false;
    tracks.clear();
    // Removing from the back leaves the master, which RemoveMachine refuses anyway.
    while (machines.size() > 1)
        RemoveMachine(machines.back());
    if (!machines.empty()) {
        CHostMachine* master = machines.front();
        master->Reset();
        // The master's state reaches the player again: volume, tempo, timing.
        master->PushParameters();
    }
    waveTable.ClearAll();
    infoText.clear();
    SetModifiedFlag();
    loopStart.store(DefaultLoopStart);
    loopEnd.store(DefaultLoopEnd);
    songEnd.store(DefaultSongEnd);
    position.store(0);
    loopStartTick.store(0);
    return true;
}

CSeqTrack* CSong::AddTrack(CHostMachine* machine)
{
    CSongLockHold lock(*this);
    if (!lock || std::find(machines.begin(), machines.end(), machine) == machines.end())
        return nullptr;
    try {
        // Both make_unique and push_back may throw bad_alloc; either one gives nullptr with the
        // list unchanged.
        tracks.push_back(std::make_unique<CSeqTrack>(machine));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return tracks.back().get();
}

bool CSong::DeleteTrack(int index)
{
    CSongLockHold lock(*this);
    if (!lock || index < 0 || index >= static_cast<int>(tracks.size()))
        return false;
    tracks.erase(tracks.begin() + index);
    return true;
}

bool CSong::SwapTracks(int a, int b)
{
    CSongLockHold lock(*this);
    const int count = static_cast<int>(tracks.size());
    if (!lock || a < 0 || b < 0 || a >= count || b >= count)
        return false;
    // Only the owning pointers change places; the tracks themselves stay where they are.
    std::swap(tracks[static_cast<size_t>(a)], tracks[static_cast<size_t>(b)]);
    return true;
}

void CSong::ReplacePatternInTracks(CHostMachine& machine, const std::string& oldName, const std::string* newName)
{
    CSongLockHold lock(*this);
    if (!lock)
        return;
    for (const auto& track : tracks) {
        // Only tracks bound to this machine are told; a null newName is passed through to them
        // unchanged.
        if (track->GetMachine() == &machine)
            track->ReplacePattern(oldName, newName);
    }
}

void CSong::ReleasePatternInTracks(CHostMachine& machine, CPattern* pattern)
{
    CSongLockHold lock(*this);
    if (!lock)
        return;
    for (const auto& track : tracks) {
        if (track->GetMachine() == &machine)
            track->PatternDeleted(pattern);
    }
}

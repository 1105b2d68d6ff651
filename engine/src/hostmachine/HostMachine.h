// The host side of one machine of the song: its plug-in object, parameter
// state, patterns and the connections into and out of it.
#pragma once

#include "graph/MachineConnection.h"
#include "graph/MachineType.h"
#include "graph/SongGraph.h"
#include "params/ParameterLayout.h"
#include "params/ParameterLock.h"

#include <quom/MachineInterface.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CPattern;
struct CInputColumn;
struct CPatternColumn;

// The clock of the machines' CPU timing: the steady clock in nanoseconds.
double CpuTimingClock();

// Set by the sequence.
enum SequenceState : int {
    SequenceStateNormal = 0,
    SequenceStateMuted = 1,
    SequenceStateThru = 2,
};

// Addressing of one value: an input's amp or pan, a global or a track parameter.
enum ParameterGroup : int {
    ParameterGroupInput = 0,
    ParameterGroupGlobal = 1,
    ParameterGroupTrack = 2,
};

class CHostMachine {
public:
    using ConnectionList = std::vector<CMachineConnection*>;
    using ConnectionIterator = ConnectionList::const_iterator;

    CHostMachine(const CHostMachine&) = delete;
    CHostMachine& operator=(const CHostMachine&) = delete;
    virtual ~CHostMachine();

    virtual int GetInputCount() const { return static_cast<int>(inputs.size()); }
    virtual int GetOutputCount() const { return static_cast<int>(outputs.size()); }
    virtual ConnectionIterator FirstInput() const { return inputs.begin(); }
    virtual ConnectionIterator InputsEnd() const { return inputs.end(); }
    virtual ConnectionIterator FirstOutput() const { return outputs.begin(); }
    virtual ConnectionIterator OutputsEnd() const { return outputs.end(); }
    virtual bool HasInputFrom(const CHostMachine* machine) const;
    virtual bool HasOutputTo(const CHostMachine* machine) const;

    // Ticks every machine that feeds this one, then this one; once per tick.
    virtual void TickTree();
    // Renders n (1..256) samples into mono, or for a stereo source n frames
    // into stereo (mono is then its work buffer). False: silence.
    virtual bool RenderOutput(float* mono, float* stereo, int n);
    // Hands the whole parameter state to the plug-in and ticks it once: a new
    // or loaded machine, or the master of a new song.
    virtual void PushParameters();

    MachineKind GetType() const { return static_cast<MachineKind>(type->kind); }
    const CMachineDesc* GetDesc() const { return type->desc; }
    const CMachineType& GetMachineType() const { return *type; }
    // Only effects render stereo; a generator's flag is not believed.
    bool IsStereoSource() const { return stereoSource; }
    CMachinePlugin* GetPlugin() const { return plugin; }
    CSongGraph& GetSong() const { return song; }
    int GetMaxInputs() const { return maxInputs; }
    int GetMaxOutputs() const { return maxOutputs; }

    const std::string& GetName() const { return name; }
    void Rename(const std::string& newName);
    void RunCommand(int index);
    // A new song's master: parameter state reset, patterns gone, sequence state normal.
    void Reset();

    void DisconnectAllInputs();
    void DisconnectAllOutputs();

    void SetUserMute(bool mute) { userMute.store(mute, std::memory_order_relaxed); }
    bool IsUserMuted() const { return userMute.load(std::memory_order_relaxed); }
    void SetSequenceState(int state) { sequenceState = state; }
    int GetSequenceState() const { return sequenceState; }

    // Parameter state.
    const CParameterLayout& GetLayout() const { return layout; }
    void AllocParameterBuffers();
    void ResetParameterState();
    void WriteStateDefaults(uint8_t* row, const CParameterEntry* entries, int count);
    void ResetChangedCopies();
    void SetParameterValue(int group, int track, int parameter, int value);
    int GetParameterValue(int group, int track, int parameter);
    void SetParameterFromMidi(int group, int track, int parameter, int controllerValue);
    void ClearPluginParameters();
    void TransferChangedParameters();
    int SetTrackCount(int count);
    int GetTrackCount() const { return trackCount.load(std::memory_order_relaxed); }
    // Copies of the state rows for saving and display, taken in one piece.
    void CopyStateRows(std::vector<uint8_t>& global, std::vector<uint8_t>& tracks);
    // A pattern row played by the sequence (player thread): its values go to
    // the plug-in at once, its State values into the state rows, or, while a
    // writer holds those, at the next tick.
    void ApplyPatternGlobalRow(const uint8_t* row);
    void ApplyPatternTrackRow(int track, const uint8_t* row);

    // Patterns, under the song lock (their memory is made and freed outside
    // it). A new pattern needs a valid name that
    // the machine does not have yet and 0..65535 rows; nullptr otherwise.
    CPattern* NewPattern(const std::string& patternName, int rows);
    CPattern* NewPatternCopy(const std::string& patternName, const CPattern& source);
    // A pattern as a song file names it: any name a pattern can bear
    // (IsStorablePatternName), also one the user could not type.
    CPattern* NewStoredPattern(const std::string& patternName, int rows);
    // The first "%02d" of 0, 1, 2, ... that no pattern of the machine bears;
    // with next, from *next on, and *next becomes the number after it.
    std::string FreePatternName(int* next = nullptr) const;
    // Takes the pattern out of the sequence, then deletes it. False when it
    // is not this machine's or the lock was not obtained.
    bool RemovePattern(CPattern* pattern);
    CPattern* FindPattern(const std::string& patternName) const;
    // The detached input columns of source in every pattern (see CPattern).
    size_t DetachedColumnCountOf(const CHostMachine* source) const;
    void TakeDetachedColumnsOf(const CHostMachine* source, std::vector<std::unique_ptr<CInputColumn>>& into);

    // Player thread: times the machine's work while the CPU monitor is open
    // (the song's cpuMonitorOpen), adding the nanoseconds to its account.
    void StartCpuTiming();
    void StopCpuTiming();
    // Any thread: adds to the account in one atomic step, so that no time
    // is lost or counted twice against a TakeCpuTicks in between.
    void AddCpuTicks(double ticks) { cpuTicks.fetch_add(ticks, std::memory_order_relaxed); }
    // The CPU monitor: the time counted since the last take, and the account
    // cleared, in one atomic exchange.
    double TakeCpuTicks() { return cpuTicks.exchange(0.0, std::memory_order_relaxed); }
    double GetCpuTicks() const { return cpuTicks.load(std::memory_order_relaxed); }

    // Position in the machine view, -1..1.
    float x = 0.0f;
    float y = 0.0f;
    // Patterns by name, filled by the pattern code; owned.
    std::map<std::string, CPattern*> patterns;
    // Scratch of the song's loop check.
    int visitCount = 0;

protected:
    CHostMachine(CSongGraph& song, const CMachineType& type, CMachinePlugin* plugin, int maxInputs,
                 int maxOutputs);

    // Builds the layout and the rows from the description, then the plug-in's
    // value areas are known to the host.
    void BuildParameters();
    void DeletePlugin();

    friend bool ConnectMachines(CHostMachine*, CHostMachine*, int);
    friend bool DisconnectMachines(CHostMachine*, CHostMachine*);

    // Patterns follow connections and track counts. The columns are made
    // before the song lock is taken (Prepare...), go in under it, and what
    // went is freed after it is given back.
    using PreparedInputColumns = std::vector<std::pair<CPattern*, std::unique_ptr<CInputColumn>>>;
    using PreparedTracks = std::vector<std::pair<CPattern*, std::vector<std::unique_ptr<CPatternColumn>>>>;
    // May throw bad_alloc.
    PreparedInputColumns PrepareInputColumns(const CHostMachine* source) const;
    void AddInputColumnToPatterns(CMachineConnection& connection, PreparedInputColumns& prepared);
    void DetachInputColumnFromPatterns(CMachineConnection& connection);
    // May throw bad_alloc.
    PreparedTracks PreparePatternTracks(int count) const;
    // All patterns or none: false when the patterns changed since.
    bool SwapPatternTracks(PreparedTracks& prepared);
    // Callers hold the song lock (or nobody else sees the machine any more).
    void DeleteAllPatterns();
    // A pattern made outside the song lock goes into the map under it, with
    // an entry made beforehand; nullptr for a name taken meanwhile.
    using PatternEntry = std::map<std::string, CPattern*>::node_type;
    static PatternEntry MakePatternEntry(const std::string& patternName, CPattern* pattern);
    CPattern* FileNewPattern(PatternEntry& entry, std::unique_ptr<CPattern>& pattern);
    // NewPattern once the name has been checked.
    CPattern* MakePattern(const std::string& patternName, int rows);
    void MergePendingPatternState();

    std::atomic<double> cpuTicks{0.0};
    double cpuStart = 0.0;
    bool cpuTiming = false;
    std::string name;
    std::unique_ptr<float[]> outputCache;   // while there are 2 or more outputs
    std::unique_ptr<float[]> inputScratch;  // while an effect has 2 or more inputs
    int maxInputs;
    int maxOutputs;
    ConnectionList inputs;
    ConnectionList outputs;
    unsigned workStamp = 0;
    unsigned tickStamp = 0;
    std::atomic<int> pendingTrackCount{-1};
    CMachinePlugin* plugin;
    const CMachineType* type;
    CSongGraph& song;

    CParameterLayout layout;
    CParameterLock parameterLock;            // guards the state and changed rows
    // Something was set since the last tick: written under the lock, read
    // without it by the player, which takes the lock only when it is set.
    std::atomic<bool> changedPending{false};
    std::vector<uint8_t> stateGlobalRow;
    std::vector<uint8_t> stateTrackRows;
    std::vector<uint8_t> changedGlobalRow;
    std::vector<uint8_t> changedTrackRows;
    // State values of pattern rows that met a busy parameter lock: the
    // player's own, merged into the state rows at the next tick.
    std::vector<uint8_t> patternStateGlobalRow;
    std::vector<uint8_t> patternStateTrackRows;
    bool patternStatePending = false;
    std::atomic<int> trackCount{-1};

    int sequenceState = SequenceStateNormal;
    bool cachedResult = false;
    std::atomic<bool> userMute{false};
    bool stereoSource = false;
};

// Connects source to destination (amp 16384, the given pan). On any failure
// (the same machine, a second connection, a full side, a loop) the graph is
// left exactly as it was and false comes back.
bool ConnectMachines(CHostMachine* source, CHostMachine* destination, int pan);
bool DisconnectMachines(CHostMachine* source, CHostMachine* destination);

// The texts the machine view shows when these return false.
inline constexpr const char* ConnectMachinesFailedText = "ConnectMachines failed";
inline constexpr const char* DisconnectMachinesFailedText = "DisconnectMachines failed";
// As above, telling the user through the editor when it fails.
bool ConnectMachinesOrTell(CHostMachine* source, CHostMachine* destination, int pan);
bool DisconnectMachinesOrTell(CHostMachine* source, CHostMachine* destination);

// Makes the host machine for a type (generator, effect or master) with its
// plug-in object; nullptr when the type's library makes no object or the
// description is unusable.
CHostMachine* CreateHostMachine(CSongGraph& song, const CMachineType& type);

// The song session: the one song of the studio and everything that plays
// and feeds it (player, audio driver host, host callbacks, MIDI input and
// output, the event timer, the machine types), wired in one place, with the
// edit operations that are the only road from a view to the song and the
// change stream through which every view learns what changed.
//
// The session owns the engine's services (the notify sink, the playback
// state, the event timer, the MIDI input and output devices, the machine
// types unless the setup lends them) and hands each to what needs it: the
// song holds the ones its machines reach (CSongServices) and tells those
// that hold a machine when it goes. The application creates one session and
// hands it to its windows; nothing reaches it through a global. Every
// method here runs on the user-interface thread unless it says otherwise.
#pragma once

#include "core/prefs/MidiControllerList.h"
#include "core/prefs/WaveDirectories.h"
#include "core/session/ChangeStream.h"
#include "core/session/EchoFilter.h"
#include "core/session/MachineEditorStates.h"
#include "core/wavetable/WaveDirTree.h"

#include <driverhost/AudioDriverHost.h>
#include <player/Playback.h>

#include <platform/MidiDevices.h>

#include <memory>
#include <string>

class CAudioDriverHost;
class CEditorNotify;
class CEnvelopeEdits;
class CEventTimer;
class CHardDiskRecorder;
class CHostCallbacksImpl;
class CInfoTextEdits;
class CMachineEdits;
class CMachineTypeRegistry;
class CMidiBindingEdits;
class CMidiInput;
class CMidiOutChoice;
class CMidiOutDevices;
class CParameterEdits;
class CPatternEdits;
class CPlayer;
class CSequenceEdits;
class CPreferenceEdits;
class CSessionNotify;
class CSignalAnalysis;
class CSong;
class CSongFileUi;
class CTransportEdits;
class CWaveEdits;
namespace platform {
class LibraryLoader;
class Settings;
}  // namespace platform

struct SongSessionSetup {
    // Must outlive the session.
    platform::Settings* settings = nullptr;
    // Where the engine's messages for the user go (queued to the
    // user-interface thread by it); none: they are dropped.
    CEditorNotify* messages = nullptr;
    // The machine types; the session's own registry when null.
    CMachineTypeRegistry* machineTypes = nullptr;
    // Loads the driver libraries; dlopen when null.
    platform::LibraryLoader* driverLoader = nullptr;
};

// How File Open ended: the file loaded; did not open as a song file, the
// song left as it was; or was read only in part, into the cleared song.
enum class SongOpenResult { Loaded, Kept, Damaged };

class CSongSession {
public:
    explicit CSongSession(SongSessionSetup setup);
    CSongSession(const CSongSession&) = delete;
    CSongSession& operator=(const CSongSession&) = delete;
    ~CSongSession();  // Shutdown()

    // Start-up, in this order (the application may leave steps out).
    // The driver comes before the song, whose master takes its rate.
    AudioDriverStart StartAudioDriver(const std::string& folder);
    // The song with its master, the host callbacks and the player the
    // driver calls. Once only.
    void CreateSong();
    // The machine libraries of Gear/ under the program folder.
    void LoadMachineTypes(const std::string& programDirectory);
    // The MIDI input on the first system that answers (or the given device),
    // opened on the stored port; a port that does not open is told.
    void OpenMidiInput(std::unique_ptr<platform::MidiIn> device = nullptr);
    void StartEventTimer();
    // While a controller is being learned (the Add Controller dialog), every
    // controller message of the open MIDI input is posted to the stream as
    // a MidiController change. Opening another device ends the learning.
    void StartLearningControllers();
    void StopLearningControllers();
    // Takes everything down in the safe order: event timer, MIDI, driver,
    // player, song. Also run by the destructor.
    void Shutdown();

    // File New: stops with waiting, then the master alone (SongCleared).
    // The player is held silent only while the song is cleared: the
    // stopped song's graph runs again afterwards (the wave preview is
    // heard), and its sequence waits for Play.
    bool ClearSong();
    // File Open: opens the file and checks its container first; a file
    // that fails that leaves the song as it was (Kept, nothing published).
    // Else clears, then reads the file (SongLoaded, also when the load
    // failed part-way and kept what was read: Damaged), held silent, as
    // ClearSong, only until the load is done.
    SongOpenResult OpenSong(const std::string& path, CSongFileUi& ui);
    // OpenSong; false: not loaded.
    bool LoadSong(const std::string& path, CSongFileUi& ui) { return OpenSong(path, ui) == SongOpenResult::Loaded; }
    bool SaveSong(const std::string& path, CSongFileUi& ui);

    // The user-interface timer: takes what the player posted (tempo,
    // volume, peaks, play position) and tells what changed, asks the
    // parameter windows to refresh, and drains the other threads' changes.
    void Pump();

    CChangeStream& Changes() { return changes; }
    CMachineEdits& Machines() { return *machineEdits; }
    CParameterEdits& Parameters() { return *parameterEdits; }
    CTransportEdits& Transport() { return *transportEdits; }
    CPatternEdits& Patterns() { return *patternEdits; }
    CSequenceEdits& Sequence() { return *sequenceEdits; }
    CEnvelopeEdits& Envelopes() { return *envelopeEdits; }
    CMachineEditorStates& EditorStates() { return editorStates; }
    // The named MIDI controllers the bind menus offer (loaded at start-up).
    CMidiControllerList& MidiControllers() { return midiControllers; }
    CMidiBindingEdits& MidiBindings() { return *midiBindingEdits; }
    // The folders of the wave table window's tree (loaded at start-up).
    CWaveDirectories& WaveDirectories() { return waveDirectories; }
    // The wave files under those folders (the wave table window rebuilds
    // it; the song loader looks up moved waves in it).
    CWaveDirTree& WaveDirTree() { return waveDirTree; }
    CWaveEdits& Waves() { return *waveEdits; }
    // What the preferences pages change (see PreferenceEdits.h).
    CPreferenceEdits& Preferences() { return *preferenceEdits; }
    // The MIDI output devices kept open (made with the song).
    CMidiOutChoice& MidiOutChoice() const { return *midiOutChoice; }
    CInfoTextEdits& InfoText() { return *infoTextEdits; }
    // The recorder and the analysis tap live as long as the session: the
    // driver's thread may reach them until the driver has stopped.
    CHardDiskRecorder& Recorder() { return *recorder; }
    CSignalAnalysis& Analysis() { return *analysis; }

    bool HasSong() const { return song != nullptr; }
    CSong& Song() const { return *song; }
    CPlayer* Player() const { return player.get(); }
    CAudioDriverHost* Drivers() const { return driverHost.get(); }
    CMidiInput* MidiInput() const { return midiInput.get(); }
    CMidiOutDevices& MidiOut() const { return *midiOut; }
    CMachineTypeRegistry& MachineTypes() const { return *machineTypes; }
    platform::Settings& Settings() const { return *settings; }
    // Where the engine and the core tell the user and the views (any thread).
    CEditorNotify& Notify() const;
    CPlayback& Playback() { return playback; }
    // The driver's sample rate; the timing record's without a driver.
    int SampleRate() const;

    // The tempo and master volume as the session last learned them (from
    // an edit or from the player).
    int KnownBpm() const { return bpm.Known(); }
    int KnownTpb() const { return tpb.Known(); }
    int KnownVolume() const { return volume.Known(); }

private:
    friend class CTransportEdits;
    void LearnTempo(int newBpm, int newTpb);
    void LearnVolume(int newVolume);
    void ResetKnownValues();
    void TakePlayerPosts();

    platform::Settings* settings;
    platform::LibraryLoader* driverLoader;
    CChangeStream changes;
    CMachineEditorStates editorStates;
    CMidiControllerList midiControllers;
    CWaveDirectories waveDirectories;
    CWaveDirTree waveDirTree;
    // The services outlive everything below that they are lent to.
    std::unique_ptr<CSessionNotify> notify;
    CPlayback playback;
    std::unique_ptr<CMachineTypeRegistry> ownMachineTypes;
    CMachineTypeRegistry* machineTypes;
    std::unique_ptr<CEventTimer> eventTimer;
    std::unique_ptr<CAudioDriverHost> driverHost;
    std::unique_ptr<CMidiOutDevices> midiOut;
    std::unique_ptr<CMidiOutChoice> midiOutChoice;
    std::unique_ptr<CHostCallbacksImpl> hostCallbacks;
    std::unique_ptr<CSong> song;
    std::unique_ptr<CPlayer> player;
    std::unique_ptr<CMidiInput> midiInput;
    std::unique_ptr<CMachineEdits> machineEdits;
    std::unique_ptr<CParameterEdits> parameterEdits;
    std::unique_ptr<CTransportEdits> transportEdits;
    std::unique_ptr<CPatternEdits> patternEdits;
    std::unique_ptr<CSequenceEdits> sequenceEdits;
    std::unique_ptr<CEnvelopeEdits> envelopeEdits;
    std::unique_ptr<CWaveEdits> waveEdits;
    std::unique_ptr<CPreferenceEdits> preferenceEdits;
    std::unique_ptr<CMidiBindingEdits> midiBindingEdits;
    std::unique_ptr<CInfoTextEdits> infoTextEdits;
    std::unique_ptr<CHardDiskRecorder> recorder;
    std::unique_ptr<CSignalAnalysis> analysis;
    bool eventTimerStarted = false;
    bool shutDown = false;

    CEchoFilter bpm;
    CEchoFilter tpb;
    CEchoFilter volume{0};
    int knownPosition = -1;
    bool knownPlaying = false;
};

/*
 * Owns one song and everything around it: the machine type registry, the edit objects that change
 * the song and publish on the change stream, the player, the audio driver host, MIDI input, the
 * event timer and the recorder. Setup calls come in an order: StartAudioDriver before CreateSong,
 * since only CreateSong hands over the player and driver positions, and CreateSong before
 * OpenMidiInput, so the input gets linked to the song. Pump turns player posts and song state into
 * changes and drains what other threads posted. Shutdown tears it all down once, stopping the
 * threads before the objects they call into.
 */
#include "core/session/SongSession.h"

#include "core/edits/EnvelopeEdits.h"
#include "core/analysis/SignalAnalysis.h"
#include "core/edits/InfoTextEdits.h"
#include "core/edits/MachineEdits.h"
#include "core/edits/MidiBindingEdits.h"
#include "core/edits/ParameterEdits.h"
#include "core/edits/PatternEdits.h"
#include "core/edits/SequenceEdits.h"
#include "core/edits/TransportEdits.h"
#include "core/edits/WaveEdits.h"
#include "core/prefs/MidiOutChoice.h"
#include "core/prefs/PreferenceEdits.h"
#include "core/recorder/HardDiskRecorder.h"
#include "core/session/SessionNotify.h"

#include <events/EventTimer.h>
#include <graph/MasterMachine.h>
#include <host/HostCallbacksImpl.h>
#include <host/MidiOutDevices.h>
#include <midi/MidiInput.h>
#include <midi/MidiInputSettings.h>
#include <osc/OscillatorTables.h>
#include <player/Playback.h>
#include <player/Player.h>
#include <player/PlayerTiming.h>
#include <registry/MachineTypeRegistry.h>
#include <song/Song.h>
#include <songfile/SongDocumentIo.h>

#include <platform/MidiDevices.h>
#include <platform/Settings.h>

#include <atomic>

namespace {

// The MIDI input's learning hook is a plain function called on its dispatch
// thread: it posts the controller to the stream of the session that has one.
std::atomic<CChangeStream*> learningStream{nullptr};

// The stream stays null until StartLearningControllers runs, and a controller posted while it is
// null is dropped.
void PostLearnedController(int controller, int channel, int value)
{
    if (CChangeStream* stream = learningStream.load(std::memory_order_acquire))
        stream->Post(ValueChange(ChangeKind::MidiController, controller, channel, value));
}

}  // namespace

CSongSession::CSongSession(SongSessionSetup setup)
    : settings(setup.settings), driverLoader(setup.driverLoader),
      notify(std::make_unique<CSessionNotify>(changes, editorStates, setup.messages)),
      machineTypes(setup.machineTypes), eventTimer(std::make_unique<CEventTimer>(nullptr, notify.get())),
      bpm(DefaultBeatsPerMinute), tpb(DefaultTicksPerBeat)
{
    // Without a registry from the setup, the session makes and owns one. The master type is
    // registered either way.
    if (!machineTypes) {
        ownMachineTypes = std::make_unique<CMachineTypeRegistry>(nullptr, notify.get());
        machineTypes = ownMachineTypes.get();
    }
    preferenceEdits = std::make_unique<CPreferenceEdits>(*this);
    midiBindingEdits = std::make_unique<CMidiBindingEdits>(*this);
    recorder = std::make_unique<CHardDiskRecorder>();
    // The recorder's messages reach the user through the same notify as the engine's.
    recorder->tell = [this](const std::string& text) { notify->PostMessage(text, "Quom"); };
    analysis = std::make_unique<CSignalAnalysis>(changes);
    machineTypes->RegisterMaster();
}

CSongSession::~CSongSession() { Shutdown(); }

CEditorNotify& CSongSession::Notify() const { return *notify; }

AudioDriverStart CSongSession::StartAudioDriver(const std::string& folder)
{
    // Only the driver host is made here. The player, made later by CreateSong, is handed to it
    // there.
    driverHost = std::make_unique<CAudioDriverHost>(*settings, driverLoader, nullptr,
                                                    AudioDriverHostServices{notify.get(), &playback.timing});
    // A recording keeps one rate: it ends before the driver changes.
    driverHost->beforeDriverChange = [this] { recorder->Stop(); };
    return driverHost->InitAudioDrivers(folder);
}

void CSongSession::CreateSong()
{
    // Runs once; a second call leaves the song and its edit objects as they are. The edit objects
    // hold references to the song and to machineEdits, so they are built after both.
    if (song)
        return;
    CSongServices services;
    services.notify = notify.get();
    services.playback = &playback;
    services.eventTimer = eventTimer.get();
    song = std::make_unique<CSong>(machineTypes, services);
    midiOut = std::make_unique<CMidiOutDevices>();
    midiOutChoice = std::make_unique<CMidiOutChoice>(*midiOut);
    hostCallbacks = std::make_unique<CHostCallbacksImpl>(*song, song->GetWaveTable(), *eventTimer, *midiOut);
    hostCallbacks->SetDriverPositions(driverHost.get());
    song->SetHostCallbacks(hostCallbacks.get());
    machineEdits = std::make_unique<CMachineEdits>(*song, changes);
    parameterEdits = std::make_unique<CParameterEdits>(*machineEdits, changes);
    transportEdits = std::make_unique<CTransportEdits>(*this);
    patternEdits = std::make_unique<CPatternEdits>(*song, *machineEdits, editorStates, changes);
    sequenceEdits = std::make_unique<CSequenceEdits>(*song, *machineEdits, changes);
    envelopeEdits = std::make_unique<CEnvelopeEdits>(*song, *machineEdits, changes);
    waveEdits = std::make_unique<CWaveEdits>(*song, *machineEdits, changes);
    infoTextEdits = std::make_unique<CInfoTextEdits>(*song, changes);
    song->OnNewDocument();
    player = std::make_unique<CPlayer>(*song, *song);
    player->SetBlockSink(recorder.get());
    if (driverHost)
        driverHost->SetPlayer(player.get());
    // Takes tempo and volume from the new song's master and publishes them.
    ResetKnownValues();
}

void CSongSession::LoadMachineTypes(const std::string& programDirectory) { machineTypes->LoadAll(programDirectory); }

void CSongSession::OpenMidiInput(std::unique_ptr<platform::MidiIn> device)
{
    // Without a device, each available backend is tried in turn until one opens. Errors are
    // discarded, and the input may be made with no device.
    if (!device) {
        for (platform::MidiBackend backend : platform::AvailableMidiBackends()) {
            std::string error;
            if ((device = platform::CreateMidiIn(backend, "Quom", error)))
                break;
        }
    }
    midiInput = std::make_unique<CMidiInput>(std::move(device), song.get());
    if (song)
        song->SetMidiInput(midiInput.get());
    // A device that does not open is told and start-up goes on without it.
    if (settings)
        OpenStoredMidiInput(*midiInput, *settings, notify.get());
}

void CSongSession::StartLearningControllers()
{
    if (!midiInput)
        return;
    // The hook is a plain function, so the stream is reached through the global. A later start
    // from another session replaces it.
    learningStream.store(&changes, std::memory_order_release);
    midiInput->SetLearnHook(PostLearnedController);
}

void CSongSession::StopLearningControllers()
{
    if (midiInput)
        midiInput->SetLearnHook(nullptr);
}

void CSongSession::StartEventTimer()
{
    LoadOscillatorTables();
    eventTimer->SetDriverPositions(driverHost.get());
    eventTimer->SetSongLock(song.get());
    // Remembered so that Shutdown stops only a timer that started.
    eventTimerStarted = eventTimer->Start();
}

void CSongSession::Shutdown()
{
    // The destructor calls this too; the flag makes a second call do nothing.
    if (shutDown)
        return;
    shutDown = true;
    // A running recording is closed first, while the song still plays.
    recorder->Stop();
    if (eventTimerStarted)
        eventTimer->Stop();
    eventTimer->SetSongLock(nullptr);
    eventTimer->SetDriverPositions(nullptr);
    if (midiInput) {
        midiInput->SetLearnHook(nullptr);
        midiInput->Close();
        midiInput->SetSong(nullptr);
    }
    CChangeStream* mine = &changes;
    // Cleared only if it still points at this session's stream, so another session's learning is
    // left alone.
    learningStream.compare_exchange_strong(mine, nullptr);
    // The driver's thread calls into the player and the song: it stops
    // before either goes.
    if (hostCallbacks)
        hostCallbacks->SetDriverPositions(nullptr);
    driverHost.reset();
    if (song)
        song->SetAnalysedMachine(nullptr, nullptr);
    player.reset();
    // The edit objects refer to the song, so they go before it.
    sequenceEdits.reset();
    patternEdits.reset();
    infoTextEdits.reset();
    transportEdits.reset();
    parameterEdits.reset();
    waveEdits.reset();
    machineEdits.reset();
    song.reset();
    hostCallbacks.reset();
    midiInput.reset();
    // Editor states are keyed on machine pointers, which are gone with the song.
    editorStates.Clear();
}

bool CSongSession::ClearSong()
{
    if (!song)
        return false;
    // Playback stops before NewSong. The rest runs even when NewSong reports failure, and that
    // result is what is returned.
    song->Stop(true);
    bool cleared = song->NewSong();
    // Held only while the song is replaced: stopped, its machines and the
    // wave preview are heard again, and the sequence waits for Play.
    song->ReleaseOutput();
    editorStates.Clear();
    // With knownPlaying false, Pump publishes PlayState again once the song plays.
    knownPlaying = false;
    // Tempo and MasterVolume are published before SongCleared.
    ResetKnownValues();
    changes.Publish(SongChange{ChangeKind::SongCleared});
    return cleared;
}

SongOpenResult CSongSession::OpenSong(const std::string& path, CSongFileUi& ui)
{
    if (!song)
        return SongOpenResult::Kept;
    // Nothing of the song goes for a file that is missing or no song file.
    CSectionFile file;
    // A file that does not open returns Kept with the song untouched; the song is cleared only
    // after the file opens.
    if (!OpenSongFile(file, path, ui))
        return SongOpenResult::Kept;
    if (!ClearSong())
        return SongOpenResult::Damaged;
    // The load holds the player silent again until it is done.
    bool loaded = ReadSongDocument(*song, file, path, ui);
    song->ReleaseOutput();
    ResetKnownValues();
    // A load that failed part-way keeps what it read, which the views show.
    changes.Publish(SongChange{ChangeKind::SongLoaded});
    return loaded ? SongOpenResult::Loaded : SongOpenResult::Damaged;
}

bool CSongSession::SaveSong(const std::string& path, CSongFileUi& ui)
{
    return song && SaveSongDocument(*song, path, ui);
}

void CSongSession::LearnTempo(int newBpm, int newTpb)
{
    // An unchanged pair publishes nothing. Both values are recorded as edits, so the player's
    // later posts of them count as echoes, not news.
    if (newBpm == bpm.Known() && newTpb == tpb.Known())
        return;
    bpm.Edited(newBpm);
    tpb.Edited(newTpb);
    changes.Publish(ValueChange(ChangeKind::Tempo, newBpm, newTpb));
}

void CSongSession::LearnVolume(int newVolume)
{
    if (newVolume == volume.Known())
        return;
    volume.Edited(newVolume);
    changes.Publish(ValueChange(ChangeKind::MasterVolume, newVolume));
}

void CSongSession::ResetKnownValues()
{
    // The master's parameter state is what the player will apply.
    if (!song || song->Machines().empty())
        return;
    // The master is the first machine. Its global parameters 0, 1 and 2 are read as volume, beats
    // per minute and ticks per beat, then clamped. Reset is used rather than Edited, so no echo is
    // awaited.
    CHostMachine* master = song->Machines().front();
    int v = master->GetParameterValue(ParameterGroupGlobal, 0, 0);
    int b = master->GetParameterValue(ParameterGroupGlobal, 0, 1);
    int t = master->GetParameterValue(ParameterGroupGlobal, 0, 2);
    volume.Reset(std::clamp(v, 0, MasterVolumeSilent));
    bpm.Reset(ClampBeatsPerMinute(b));
    tpb.Reset(ClampTicksPerBeat(t));
    changes.Publish(ValueChange(ChangeKind::Tempo, bpm.Known(), tpb.Known()));
    changes.Publish(ValueChange(ChangeKind::MasterVolume, volume.Known()));
}

void CSongSession::TakePlayerPosts()
{
    CPlayerPosts& posts = playback.posts;
    // -1 means nothing was posted since the last take.
    int postedBpm = CPlayerPosts::Take(posts.bpm, -1);
    int postedTpb = CPlayerPosts::Take(posts.tpb, -1);
    bool tempoNews = false;
    // Either value may be news, and one Tempo change carries both known values.
    if (postedBpm != -1)
        tempoNews |= bpm.Posted(postedBpm);
    if (postedTpb != -1)
        tempoNews |= tpb.Posted(postedTpb);
    if (tempoNews)
        changes.Publish(ValueChange(ChangeKind::Tempo, bpm.Known(), tpb.Known()));
    // The player posts Volume / 16.
    int postedVolume = CPlayerPosts::Take(posts.volume, -1);
    // The posted value is clamped and shifted back up to the Volume scale before the echo check,
    // so a posted 3 within range compares as 48.
    if (postedVolume != -1 && volume.Posted(std::clamp(postedVolume, 0, MasterVolumeSilent >> 4) << 4))
        changes.Publish(ValueChange(ChangeKind::MasterVolume, volume.Known()));
    int left = CPlayerPosts::Take(posts.peakLeft, 0);
    int right = CPlayerPosts::Take(posts.peakRight, 0);
    // Peaks are published on every call, as 0 when nothing was posted.
    changes.Publish(ValueChange(ChangeKind::Peaks, left, right));
}

int CSongSession::SampleRate() const
{
    const int rate = driverHost ? driverHost->SampleRate() : 0;
    // Falls back to the timing's rate when there is no driver host or it reports no rate.
    return rate > 0 ? rate : playback.timing.DriverSampleRate();
}

void CSongSession::Pump()
{
    recorder->Poll();
    if (song) {
        TakePlayerPosts();
        // Position and play state are published only when they differ from the last values seen.
        int position = song->position.load(std::memory_order_relaxed);
        if (position != knownPosition) {
            knownPosition = position;
            changes.Publish(ValueChange(ChangeKind::PlayPosition, position));
        }
        bool playing = song->IsPlaying();
        if (playing != knownPlaying) {
            knownPlaying = playing;
            changes.Publish(ValueChange(ChangeKind::PlayState, playing ? 1 : 0));
        }
        // ParameterValues goes out on every call while there is a song.
        changes.Publish(SongChange{ChangeKind::ParameterValues});
    }
    // Changes published above were delivered at once unless a delivery was under way. Drain then
    // delivers what other threads posted, so those come after.
    changes.Drain();
}

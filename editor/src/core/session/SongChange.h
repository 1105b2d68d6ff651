// One entry of the change stream: what changed in the song, told to every
// view on the user-interface thread. Plain data, so that the audio, MIDI and
// timer threads can hand it over without allocating.
#pragma once

#include <cstdint>

class CHostMachine;

enum class ChangeKind : uint8_t {
    // Changes were lost (the queue from other threads ran full): read
    // everything again.
    Resync,
    // File New, or the start of a load: the master alone is left.
    SongCleared,
    // A song file was read in (also one that failed part-way).
    SongLoaded,

    MachineAdded,
    // Told at once, before the machine is deleted, even in the middle of
    // another change's delivery: drop every reference to it.
    MachineRemoving,
    MachineRenamed,
    MachineMoved,
    // User mute or solo; machine null: every machine (unmute all).
    MachineMuteChanged,
    // machine = source, other = destination: added, removed, amp or pan.
    ConnectionChanged,
    // The machine's inputs or track count changed: rows built from its
    // parameter layout are out of date.
    ParameterLayoutChanged,
    // Told at once: the machine's patterns are about to lose input columns.
    ColumnsRemoving,
    // A value set by an edit: a = group, b = track, c = parameter, d = value.
    ParameterChanged,
    // The user-interface timer's refresh: values set by patterns, MIDI and
    // the player may have moved since the last one.
    ParameterValues,
    // a = beats per minute, b = ticks per beat.
    Tempo,
    // a = the master's Volume value (0 = 0 dB .. 0x4000 = silence).
    MasterVolume,
    // a = left, b = right: the largest samples since the last one.
    Peaks,
    // a = the song's play position in ticks.
    PlayPosition,
    // a = 1 playing, 0 stopped.
    PlayState,
    // A MIDI controller moved (for learning): a = controller, b = channel,
    // c = value.
    MidiController,
    // A machine's MIDI controller bindings: one made (a = channel, b =
    // controller) or all of them removed (a = b = -1).
    MidiBindingsChanged,
    // A slot got another wave or lost it, or its wave was renamed (lists
    // of the waves' names follow): a = wave number 1..200; 0: the whole
    // table. Posted from the thread that made the change, as a plug-in
    // fills waves from the MIDI or the timer thread as well.
    WaveChanged,
    // The machine's patterns: added, removed, renamed or resized (the
    // pattern lists follow). a = 0.
    PatternsChanged,
    // A pattern's cells: machine, a = row from, b = rows (0: all), c = group,
    // d = column (-1: every column).
    PatternCells,
    // Sequence tracks, events, loop points or song end.
    SequenceChanged,
    // The song's info text.
    InfoTextChanged,
    // A wave's envelope: points, enabled flag or ADSR settings. a = wave
    // number 1..200, b = envelope index.
    EnvelopeChanged,
    // An edit of a wave's values or levels (loop, volume, rate, loop
    // points, root notes, levels added or deleted): a = wave number 1..200.
    WaveValuesChanged,
    // The signal analysis has a full ring of the analysed machine's samples
    // (posted by the driver's thread, once until the view takes it).
    AnalysisReady,
};

struct SongChange {
    ChangeKind kind = ChangeKind::Resync;
    // Identity only: the stream never reads through these, and a view checks
    // a machine against the song before it uses one from a queued change.
    const CHostMachine* machine = nullptr;
    const CHostMachine* other = nullptr;
    int a = 0;
    int b = 0;
    int c = 0;
    int d = 0;
};

// Edits of the wave table: slots filled from files and the clipboard,
// renamed and cleared; a wave's loop flag and volume; a level's rate, loop
// points, root note, length; levels added and deleted; and the wave
// preview, through a machine that plays waves or through the built-in
// preview voice. User-interface thread only, unless a method says so.
//
// Thread rules: whatever makes, frees or moves a wave, a level or a level's
// samples, and every start and stop of a preview, happens under the song
// lock (the wave table and the waves take it themselves; the preview takes
// it here); files are read before it is taken. The loop flag, the volume,
// a level's rate and loop points are single values that the player may
// read while they are written, in an order it always reads as a sound
// loop. Every look at a slot's wave from this thread is made under the
// song lock as well (WithWave): a plug-in may replace or free a slot's
// wave from its own thread at any time.
//
// Also the wave table's event hook: before a wave is freed the preview
// voice lets go of it (under the lock, on the thread that frees it), and
// each slot that got another wave or lost it is told on the change stream
// as WaveChanged: at once on this thread, posted from any other (a
// plug-in may fill a wave from the MIDI or the timer thread).
#pragma once

#include <preview/WavePreview.h>
#include <wave/WaveTableEvents.h>
#include <wavefile/StagedWave.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class CChangeStream;
class CHostMachine;
class CMachineEdits;
class CSong;
class CWave;
class CWaveTable;

enum class MachinePreview { Started, NotSupported, NoMachine };
// How a file preview went: played, the file not read, or read but the
// voice not started (the song lock timed out).
enum class FilePreview { Started, LoadFailed, StartFailed };

class CWaveEdits final : public CWaveTableEvents {
public:
    // Installs the hook into the song's wave table; made on the
    // user-interface thread.
    CWaveEdits(CSong& song, CMachineEdits& machines, CChangeStream& changes);
    // Stops the preview voice and takes the hook out.
    ~CWaveEdits();
    CWaveEdits(const CWaveEdits&) = delete;
    CWaveEdits& operator=(const CWaveEdits&) = delete;

    CWaveTable& Table() const;
    // The slot's wave (0..199), or null; the pointer is good only while
    // no other thread can change the table (tests), or under the lock.
    CWave* Wave(int slot) const;
    // Runs use(wave) on the slot's wave under the song lock; false without
    // a wave or the lock. use must not wait for the user.
    bool WithWave(int slot, const std::function<void(CWave&)>& use) const;

    // A wave or instrument file replaces the slot's wave, named name. False
    // when the file is not a 16-bit mono wave (or an instrument) or the
    // lock was not had; the slot keeps what it held.
    bool LoadWave(int slot, const std::string& path, const std::string& name);
    // Clipboard bytes (a RIFF WAVE file in memory) replace the slot's wave;
    // any other bytes or format change nothing.
    bool PasteWave(int slot, const void* bytes, size_t size);
    // A level's samples as a RIFF WAVE file; empty without one.
    std::vector<uint8_t> CopyWave(int slot, int layer) const;
    bool ClearSlot(int slot);
    // Only this thread reads names: no lock. False for an empty name.
    bool RenameWave(int slot, const std::string& name);

    // Single values, no lock (WaveValuesChanged is told).
    void SetLoop(int slot, bool loop);
    void SetVolume(int slot, float volume);
    void SetLayerLoop(int slot, int layer, int loopStart, int loopEnd);
    void SetLayerRate(int slot, int layer, int rate);
    // New silent samples past the old end (at most
    // wavetable::MaxExpandedSamples). The buffer is made before the lock;
    // the kept samples are copied in short holds of it and the old ones
    // freed after the last.
    bool ResizeLayer(int slot, int layer, int count);
    // Under the lock: the level's root note, then the levels in root order.
    // The level's index after the sort; -1 when nothing changed.
    int SetRootNote(int slot, int layer, int note);
    // A wave file added as a further level of the slot's wave. When the
    // file could not be read, why is set to the reason.
    bool ImportLevel(int slot, const std::string& path, WaveReadStatus* why = nullptr);
    // The level's samples are freed after the lock.
    bool DeleteLevel(int slot, int layer);
    // The single-wave file: the wave's file name becomes path on success.
    bool ExportWave(int slot, const std::string& path);

    // The machine's PreviewWave(slot + 1, C-4, 1.0) under the lock.
    MachinePreview PreviewThrough(CHostMachine* machine, int slot);
    // The built-in voice plays the slot's wave (not owned by it).
    bool PreviewSlot(int slot);
    // The built-in voice plays a wave read from a file (owned by it: freed
    // when replaced or stopped).
    FilePreview PreviewFile(const std::string& path);
    // The built-in voice stops (freeing a wave it owns); then the machine's
    // StopPreview, when one is given.
    void StopPreview(CHostMachine* machine);
    // The wave the built-in voice plays, or null.
    const CWave* PreviewWave() const;

    // The wave table's events. WaveReleasing: under the song lock, on the
    // thread that frees the wave. WaveEntryChanged: any thread, no lock.
    void WaveReleasing(const CWave& wave) override;
    void WaveEntryChanged(int slot) override;

private:
    void Changed(int slot);

    CSong& song;
    CMachineEdits& machines;
    CChangeStream& changes;
    CPreviewWaveEvents hook;
    std::thread::id uiThread;
};

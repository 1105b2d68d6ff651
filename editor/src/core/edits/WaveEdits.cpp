#include "core/edits/WaveEdits.h"

#include "core/edits/MachineEdits.h"
#include "core/session/ChangeStream.h"
#include "core/wavetable/WaveTableText.h"

#include <graph/CurrentMachine.h>
#include <hostmachine/HostMachine.h>
#include <player/Playback.h>
#include <song/Song.h>
#include <wave/WaveLimits.h>
#include <wavefile/ClipboardWave.h>
#include <wavefile/WaveLoad.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <new>

namespace {

// About 10 us of copying under one hold of the lock.
constexpr int ResizeStepSamples = 1 << 15;
// Another thread changing wave memory between the steps starts them again.
constexpr int MaxResizeAttempts = 8;

// A wave read only to be heard is nobody else's until the voice takes it
// under the song lock, so its load takes no lock of its own.
struct CUnsharedWaveLock final : ISongLock {
    bool Lock() override { return true; }
    void Unlock() override {}
};

ISongLock& UnsharedWaveLock()
{
    static CUnsharedWaveLock lock;
    return lock;
}

}  // namespace

CWaveEdits::CWaveEdits(CSong& song, CMachineEdits& machines, CChangeStream& changes)
    : song(song),
      machines(machines),
      changes(changes),
      hook(song.GetPlayback().preview, this),
      uiThread(std::this_thread::get_id())
{
    song.GetWaveTable().SetEvents(&hook);
}

CWaveEdits::~CWaveEdits()
{
    // The voice would play on from a wave of a song that is going.
    if (song.Lock()) {
        song.GetPlayback().preview.Stop();
        song.Unlock();
    }
    song.GetWaveTable().SetEvents(nullptr);
}

CWaveTable& CWaveEdits::Table() const { return song.GetWaveTable(); }

CWave* CWaveEdits::Wave(int slot) const { return Table().Wave(slot); }

bool CWaveEdits::WithWave(int slot, const std::function<void(CWave&)>& use) const
{
    CSongLockHold hold(song);
    CWave* wave = hold ? Wave(slot) : nullptr;
    if (!wave)
        return false;
    use(*wave);
    return true;
}

void CWaveEdits::WaveReleasing(const CWave&) {}

void CWaveEdits::WaveEntryChanged(int slot)
{
    SongChange change = ValueChange(ChangeKind::WaveChanged, slot + 1);
    if (std::this_thread::get_id() == uiThread)
        changes.Publish(change);
    else
        changes.Post(change);
}

void CWaveEdits::Changed(int slot) { changes.Publish(ValueChange(ChangeKind::WaveValuesChanged, slot + 1)); }

bool CWaveEdits::LoadWave(int slot, const std::string& path, const std::string& name)
{
    return ::LoadWave(Table(), slot, path.c_str(), name.c_str());
}

bool CWaveEdits::PasteWave(int slot, const void* bytes, size_t size)
{
    return bytes && PasteClipboardWave(Table(), slot, bytes, size);
}

std::vector<uint8_t> CWaveEdits::CopyWave(int slot, int layer) const
{
    std::vector<uint8_t> bytes;
    WithWave(slot, [&](CWave& wave) {
        if (const CWaveLayer* level = wave.Layer(layer))
            bytes = ClipboardWaveBytes(*level);
    });
    return bytes;
}

bool CWaveEdits::ClearSlot(int slot) { return Table().ClearSlot(slot); }

bool CWaveEdits::RenameWave(int slot, const std::string& name)
{
    if (name.empty())
        return false;
    bool renamed = false;
    WithWave(slot, [&](CWave& wave) {
        try {
            wave.name = name;
            renamed = true;
        } catch (const std::bad_alloc&) {
        }
    });
    // The slot's entry shows the name.
    if (renamed)
        changes.Publish(ValueChange(ChangeKind::WaveChanged, slot + 1));
    return renamed;
}

void CWaveEdits::SetLoop(int slot, bool loop)
{
    bool set = WithWave(slot, [&](CWave& wave) {
        std::atomic_ref<uint32_t> flags(wave.flags);
        if (loop)
            flags.fetch_or(WaveFlagLoop, std::memory_order_release);
        else
            flags.fetch_and(~static_cast<uint32_t>(WaveFlagLoop), std::memory_order_release);
    });
    if (set)
        Changed(slot);
}

void CWaveEdits::SetVolume(int slot, float volume)
{
    if (WithWave(slot,
                 [&](CWave& wave) { std::atomic_ref<float>(wave.volume).store(volume, std::memory_order_release); }))
        Changed(slot);
}

void CWaveEdits::SetLayerLoop(int slot, int layer, int loopStart, int loopEnd)
{
    if (WithWave(slot, [&](CWave& wave) { wave.SetLayerLoop(layer, loopStart, loopEnd); }))
        Changed(slot);
}

void CWaveEdits::SetLayerRate(int slot, int layer, int rate)
{
    if (WithWave(slot, [&](CWave& wave) { wave.SetLayerRate(layer, rate); }))
        Changed(slot);
}

bool CWaveEdits::ResizeLayer(int slot, int layer, int count)
{
    if (count < 0 || count > wavetable::MaxExpandedSamples)
        return false;
    // The new samples are made before the lock and the kept ones copied in
    // pieces, each under a hold of its own that first makes sure nothing
    // freed or moved wave memory since the first (another thread may
    // replace the wave); the last hold swaps the buffer in, and the old
    // samples go after it.
    std::unique_ptr<int16_t[]> buffer;
    try {
        if (count > 0)
            buffer.reset(new int16_t[static_cast<size_t>(count)]());
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int attempt = 0; attempt < MaxResizeAttempts; ++attempt) {
        if (attempt > 0)
            std::fill_n(buffer.get(), count, int16_t{0});
        const CWave* resized = nullptr;
        uint64_t changes = 0;
        int copied = 0;
        bool swapped = false;
        for (;;) {
            CSongLockHold hold(song);
            CWave* wave = hold ? Wave(slot) : nullptr;
            if (!wave)
                return false;
            if (!resized) {
                resized = wave;
                changes = CWave::MemoryChanges();
            } else if (wave != resized || CWave::MemoryChanges() != changes) {
                break;  // start again from the wave as it is now
            }
            if (!wave->ResizeLayerStep(layer, buffer, count, copied, ResizeStepSamples))
                return false;
            if (copied == count) {
                swapped = true;
                break;
            }
        }
        if (swapped) {
            buffer.reset();  // the old samples, after the lock
            Changed(slot);
            return true;
        }
    }
    return false;
}

int CWaveEdits::SetRootNote(int slot, int layer, int note)
{
    int moved = -1;
    WithWave(slot, [&](CWave& wave) {
        CHostWaveLayer* level = wave.Layer(layer);
        if (!level)
            return;
        level->rootNote = note;
        wave.SortLayers();  // the lock is taken again by this thread
        for (int l = 0; l < wave.LayerCount(); ++l)
            if (wave.Layer(l) == level)
                moved = l;
    });
    if (moved >= 0)
        Changed(slot);
    return moved;
}

bool CWaveEdits::ImportLevel(int slot, const std::string& path, WaveReadStatus* why)
{
    // The file is read before the lock is taken.
    CStagedWave staged;
    const WaveReadStatus read = ReadWaveFile(path.c_str(), staged);
    if (why)
        *why = read;
    if (read != WaveReadStatus::Ok)
        return false;
    bool added = false;
    WithWave(slot, [&](CWave& wave) { added = ApplyStagedWave(wave, staged, wavetable::ImportRootNote, true); });
    if (added)
        Changed(slot);
    return added;
}

bool CWaveEdits::DeleteLevel(int slot, int layer)
{
    std::unique_ptr<CHostWaveLayer> gone;
    WithWave(slot, [&](CWave& wave) { gone = wave.TakeLayer(layer); });
    if (!gone)
        return false;
    gone.reset();  // its samples are freed after the lock
    Changed(slot);
    return true;
}

bool CWaveEdits::ExportWave(int slot, const std::string& path)
{
    bool saved = false;
    WithWave(slot, [&](CWave& wave) {
        if ((saved = SaveQVF(wave, path.c_str())))
            wave.fileName = path;
    });
    return saved;
}

MachinePreview CWaveEdits::PreviewThrough(CHostMachine* machine, int slot)
{
    if (!machines.Contains(machine) || !machine->GetPlugin())
        return MachinePreview::NoMachine;
    bool played = false;
    {
        CSongLockHold hold(song);
        if (!hold)
            return MachinePreview::NoMachine;  // the time-out is told by the lock
        SetCurrentMachine(machine);
        played = machine->GetPlugin()->PreviewWave(slot + 1, wavetable::PreviewNote, 1.0f);
        SetCurrentMachine(nullptr);
    }
    return played ? MachinePreview::Started : MachinePreview::NotSupported;
}

bool CWaveEdits::PreviewSlot(int slot)
{
    bool started = false;
    WithWave(slot, [&](CWave& wave) { started = g_StartPlayWave(song.GetPlayback(), &wave, false); });
    return started;
}

FilePreview CWaveEdits::PreviewFile(const std::string& path)
{
    std::unique_ptr<CWave> wave;
    try {
        wave = std::make_unique<CWave>(UnsharedWaveLock());
    } catch (const std::bad_alloc&) {
        return FilePreview::LoadFailed;
    }
    if (!LoadWaveFile(*wave, path.c_str(), wavetable::PreviewNote, true))
        return FilePreview::LoadFailed;
    CSongLockHold hold(song);
    // Not started, the wave goes with this scope (after the lock).
    if (!hold || !g_StartPlayWave(song.GetPlayback(), wave.get(), true))
        return FilePreview::StartFailed;
    wave.release();  // the voice owns it now
    return FilePreview::Started;
}

void CWaveEdits::StopPreview(CHostMachine* machine)
{
    CSongLockHold hold(song);
    if (!hold)
        return;
    song.GetPlayback().preview.Stop();
    if (machines.Contains(machine) && machine->GetPlugin()) {
        SetCurrentMachine(machine);
        machine->GetPlugin()->StopPreview();
        SetCurrentMachine(nullptr);
    }
}

const CWave* CWaveEdits::PreviewWave() const { return song.GetPlayback().preview.PlayingWave(); }

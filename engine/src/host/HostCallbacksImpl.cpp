#include "host/HostCallbacksImpl.h"

#include "events/EventTimer.h"
#include "graph/CurrentMachine.h"
#include "graph/SongGraph.h"
#include "host/MidiOutDevices.h"
#include "osc/OscillatorTables.h"
#include "wave/WaveTable.h"

#include <algorithm>
#include <exception>

namespace {

// Wave numbers are 1..200; the slot is one less.
CWave* WaveWithLayers(const CWaveTable& waves, int wave)
{
    if (wave < WaveNumberMin || wave > WaveNumberMax)
        return nullptr;
    CWave* found = waves.Wave(wave - 1);
    return found && found->LayerCount() > 0 ? found : nullptr;
}

// The envelope machines may read: it exists and is enabled.
const CWaveEnvelope* ReadableEnvelope(const CWaveTable& waves, int wave, int envelope)
{
    CWave* found = WaveWithLayers(waves, wave);
    if (!found)
        return nullptr;
    const CWaveEnvelope* env = found->Envelope(envelope);
    return env && EnvelopeEnabled(*env) ? env : nullptr;
}

// The one scratch buffer of the program, shared by every machine on every
// thread. It is static storage: it never moves and is never freed, so a
// pointer a machine keeps, from any thread and also from one that has ended
// since, stays valid to the end of the program. It holds plain floats, so
// the audio thread and another thread using it at once can only mix each
// other's values, never fault (a shared temporary promises no more, and a
// machine keeps what it needs across calls in its own memory); the host's
// own writes (the clear) are atomic stores, so the host adds no data race.
alignas(16) float scratchBuffer[ScratchBufferFloats] = {};

}  // namespace

CHostCallbacksImpl::CHostCallbacksImpl(CSongGraph& song, CWaveTable& waves, CEventTimer& timer,
                                       CMidiOutDevices& midiOut)
    : song(song), waves(waves), timer(timer), midiOut(midiOut)
{
}

void CHostCallbacksImpl::SetDriverPositions(IDriverPositions* driver)
{
    positions.store(driver, std::memory_order_release);
}

CWaveHead* CHostCallbacksImpl::LookupWave(int wave) { return WaveWithLayers(waves, wave); }

CWaveLayer* CHostCallbacksImpl::GetWaveLayer(int wave, int index)
{
    CWave* found = WaveWithLayers(waves, wave);
    return found ? found->Layer(index) : nullptr;
}

void CHostCallbacksImpl::ShowMessage(const char* text)
{
    song.Notify().PostMessage(text ? text : "", "Quom");
}

void CHostCallbacksImpl::LockSong() { song.Lock(); }

void CHostCallbacksImpl::UnlockSong() { song.Unlock(); }

int CHostCallbacksImpl::GetDriverWritePos()
{
    IDriverPositions* driver = positions.load(std::memory_order_acquire);
    return driver ? driver->WritePosition() : 0;
}

int CHostCallbacksImpl::GetDriverPlayPos()
{
    IDriverPositions* driver = positions.load(std::memory_order_acquire);
    return driver ? driver->PlayPosition() : 0;
}

float* CHostCallbacksImpl::GetScratchBuffer() { return scratchBuffer; }

void CHostCallbacksImpl::ClearScratchBuffer()
{
    for (float& value : scratchBuffer)
        std::atomic_ref<float>(value).store(0.0f, std::memory_order_relaxed);
}

int CHostCallbacksImpl::FindFreeWave()
{
    int slot = waves.FindFreeSlot();
    return slot < 0 ? 0 : slot + 1;
}

bool CHostCallbacksImpl::AllocWave(int wave, int samples, const char* name)
{
    if (wave < WaveNumberMin || wave > WaveNumberMax || samples < 0)
        return false;
    try {
        return waves.AllocWave(wave - 1, samples, name);
    } catch (const std::exception&) {
        return false;
    }
}

bool CHostCallbacksImpl::QueueEvent(unsigned time, unsigned data)
{
    return timer.AddTimedEvent(time, GetCurrentMachine(), data);
}

void CHostCallbacksImpl::SendMidiShortMessage(int device, unsigned message)
{
    // A thread that holds the song lock (the player) never waits for a device.
    bool mayWait = !song.HeldByThisThread();
    if (midiOut.Send(device, message, mayWait) == CMidiOutDevices::SendResult::Failed)
        TellMidiFailure();
}

void CHostCallbacksImpl::TellMidiFailure()
{
    int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch()).count();
    int64_t last = lastMidiFailureMessage.load(std::memory_order_relaxed);
    int64_t interval = std::chrono::nanoseconds(MidiFailureMessageInterval).count();
    if (last != INT64_MIN && now - last < interval)
        return;
    if (lastMidiFailureMessage.compare_exchange_strong(last, now, std::memory_order_relaxed))
        song.Notify().PostMessage(MidiOutFailedText, "Quom");
}

const short* CHostCallbacksImpl::GetOscillatorSamples(int waveform) { return GetOscillatorTable(waveform); }

int CHostCallbacksImpl::GetEnvelopePointCount(int wave, int envelope)
{
    const CWaveEnvelope* env = ReadableEnvelope(waves, wave, envelope);
    return env ? static_cast<int>(env->points.size()) : 0;
}

bool CHostCallbacksImpl::GetEnvelopePoint(int wave, int envelope, int index, uint16_t& x, uint16_t& y,
                                          int& flags)
{
    const CWaveEnvelope* env = ReadableEnvelope(waves, wave, envelope);
    if (!env || index < 0 || static_cast<size_t>(index) >= env->points.size())
        return false;
    const CEnvelopePoint& point = env->points[static_cast<size_t>(index)];
    x = static_cast<uint16_t>(point.x & 0xFFFF);
    y = static_cast<uint16_t>(point.y & 0xFFFF);
    flags = (point.y & EnvelopePointSustain) ? 1 : 0;
    return true;
}

CWaveLayer* CHostCallbacksImpl::GetNearestLayer(int wave, int note)
{
    CWave* found = WaveWithLayers(waves, wave);
    return found ? found->NearestLayer(note) : nullptr;
}

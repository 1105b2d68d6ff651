// The host's services as every machine gets them: one object for the song,
// made by the song session before any plug-in, whose address the song puts
// into each plug-in. Messages go to the song's editor.
//
// Waves, layers and envelopes are read without the song lock: on the audio
// thread the player holds it, elsewhere a machine takes it with LockSong.
// Nothing here lets an exception out to a plug-in, shows a message box on
// the calling thread or waits on the audio thread.
#pragma once

#include "events/DriverPositions.h"

#include <quom/MachineInterface.h>

#include <atomic>
#include <chrono>
#include <cstdint>

class CEventTimer;
class CMidiOutDevices;
class CSongGraph;
class CWaveTable;

inline constexpr const char* MidiOutFailedText = "midiOutShortMsg() failed";
inline constexpr int ScratchBufferFloats = 256;

class CHostCallbacksImpl final : public CHostCallbacks {
public:
    // At most one MIDI failure message per this long.
    static constexpr std::chrono::seconds MidiFailureMessageInterval{10};

    CHostCallbacksImpl(CSongGraph& song, CWaveTable& waves, CEventTimer& timer, CMidiOutDevices& midiOut);
    ~CHostCallbacksImpl() = default;
    CHostCallbacksImpl(const CHostCallbacksImpl&) = delete;
    CHostCallbacksImpl& operator=(const CHostCallbacksImpl&) = delete;

    // The audio driver's clock (none: both positions read 0).
    void SetDriverPositions(IDriverPositions* positions);

    CWaveHead* LookupWave(int wave) override;
    CWaveLayer* GetWaveLayer(int wave, int index) override;
    // Posted to the user-interface thread; returns at once on every thread.
    void ShowMessage(const char* text) override;
    void LockSong() override;
    void UnlockSong() override;
    int GetDriverWritePos() override;
    int GetDriverPlayPos() override;
    // One buffer of 256 floats for the program's life, the same for every
    // caller on every thread (see the .cpp for why that is safe).
    float* GetScratchBuffer() override;
    void ClearScratchBuffer() override;
    int FindFreeWave() override;
    bool AllocWave(int wave, int samples, const char* name) override;
    // For the machine whose plug-in this thread is calling.
    bool QueueEvent(unsigned time, unsigned data) override;
    void SendMidiShortMessage(int device, unsigned message) override;
    const short* GetOscillatorSamples(int waveform) override;
    int GetEnvelopePointCount(int wave, int envelope) override;
    bool GetEnvelopePoint(int wave, int envelope, int index, uint16_t& x, uint16_t& y, int& flags) override;
    CWaveLayer* GetNearestLayer(int wave, int note) override;

private:
    void TellMidiFailure();

    CSongGraph& song;
    CWaveTable& waves;
    CEventTimer& timer;
    CMidiOutDevices& midiOut;
    std::atomic<IDriverPositions*> positions{nullptr};
    std::atomic<int64_t> lastMidiFailureMessage{INT64_MIN};
};

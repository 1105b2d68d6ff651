// An envelope of a wave: points that machines read while they play it, and
// the ADSR settings the editor builds the points from.
#pragma once

#include <quom/MachineInterface.h>

#include <atomic>
#include <cstdint>
#include <vector>

// Bit 16 of a point's y marks the sustain point; x and y are 0..65535.
constexpr uint32_t EnvelopePointSustain = 0x10000;

struct CWaveEnvelope {
    std::vector<CEnvelopePoint> points;
    uint16_t attack = 2000;
    uint16_t decay = 3000;
    uint16_t sustain = 60000;
    uint16_t release = 10000;
    uint8_t resolution = 10;
    uint8_t adsrFlags = 0x15;
    uint8_t enabled = 0;   // machines see no points while it is 0
};

// The enabled flag is a single value the editor writes while machines read
// it on the audio thread, without the song lock.
inline bool EnvelopeEnabled(const CWaveEnvelope& envelope)
{
    return std::atomic_ref(const_cast<uint8_t&>(envelope.enabled)).load(std::memory_order_relaxed) != 0;
}
inline void SetEnvelopeEnabled(CWaveEnvelope& envelope, bool enabled)
{
    std::atomic_ref(envelope.enabled).store(enabled ? 1 : 0, std::memory_order_relaxed);
}

// One layer of a wave as the host keeps it.
//
// Machines get the layer as the plain record of the plug-in interface and
// read it in place; the host owns the sample buffer behind it.
#pragma once

#include <quom/MachineInterface.h>

#include <cstdint>
#include <memory>
#include <type_traits>

class CHostWaveLayer final : public CWaveLayer {
public:
    // A layer of count zeroed samples (no buffer for 0); throws bad_alloc.
    CHostWaveLayer(int rootNote, int count);
    ~CHostWaveLayer();
    CHostWaveLayer(const CHostWaveLayer&) = delete;
    CHostWaveLayer& operator=(const CHostWaveLayer&) = delete;

    // Replaces the buffer; the caller holds the song lock.
    void SwapSamples(std::unique_ptr<int16_t[]>& buffer, int count);

    // Counted samples without a buffer: a layer whose data has not been read
    // yet (from the song file or its wave file).
    bool MissingSamples() const { return sampleCount > 0 && samples == nullptr; }
};

// The record is all there is: the pointer a machine gets is the layer.
static_assert(std::is_standard_layout_v<CHostWaveLayer> && sizeof(CHostWaveLayer) == sizeof(CWaveLayer));

// Brings loop points and rate into the range every player relies on:
// 0 <= loopEnd <= sampleCount, and 0 <= loopStart < loopEnd unless both are
// 0 (no loop); a rate that is not positive becomes 44100.
void NormaliseLayer(CWaveLayer& layer);

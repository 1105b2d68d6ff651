// The signal analysis tap: the player feeds the analysed machine's output
// into a ring of 1024 samples on the driver's thread; each full ring is
// handed to the user-interface thread through a lock-free triple buffer,
// and the change stream is told once (AnalysisReady) until the view takes
// it, so requests that come faster than pictures are drawn coalesce and the
// view draws the newest. The driver's thread never locks, allocates or
// waits here.
//
// The session owns the one tap for its whole life, so the driver's thread
// can never meet a tap that has gone; a view only registers and
// unregisters the machine. The band peaks outlive the view too: a new
// window starts from the last one's peaks.
#pragma once

#include "core/analysis/AnalysisMath.h"

#include <graph/SongGraph.h>

#include <atomic>
#include <cstdint>

class CChangeStream;

class CSignalAnalysis final : public CAnalysisSink {
public:
    explicit CSignalAnalysis(CChangeStream& changes) : changes(changes) {}

    // User-interface thread: the player taps this machine from its next
    // block on (a ring begun or finished for another machine is dropped).
    void Open(CSongGraph& song, CHostMachine* machine);
    // No machine is tapped any more; a ring in flight may still come and
    // is dropped by the next Open.
    void Close(CSongGraph& song);

    // The driver's thread.
    void Feed(const float* samples, int n) override;

    // User-interface thread: the newest full ring since the last take.
    bool TakeSamples(float out[analysis::Samples]);
    uint8_t* BandPeaks() { return peaks; }

private:
    CChangeStream& changes;

    // The driver's thread's ring and its generation.
    float ring[analysis::Samples] = {};
    int fill = 0;
    unsigned seenGeneration = 0;
    std::atomic<unsigned> generation{0};

    // Triple buffer: the driver's thread fills buffers[back], the view reads
    // buffers[front], the third waits in `middle` (with the Fresh bit when it
    // holds a ring the view has not taken).
    static constexpr unsigned Fresh = 4;
    float buffers[3][analysis::Samples] = {};
    // The generation each buffer's ring was filled in: written with the
    // buffer by the driver's thread, read by the view after it takes it.
    unsigned ringGeneration[3] = {};
    unsigned back = 0;
    unsigned front = 1;
    std::atomic<unsigned> middle{2};
    std::atomic<bool> told{false};

    uint8_t peaks[analysis::Bands] = {};
};

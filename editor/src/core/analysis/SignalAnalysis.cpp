/*
 * Passes 1024-sample blocks of the analysed machine's output from the thread calling Feed to the
 * reader through three buffers. Feed fills a ring and copies each full one into the back buffer,
 * which it swaps with the middle one and marks Fresh. TakeSamples swaps its front buffer with a
 * fresh middle one. A generation counter bumped by Open discards blocks begun or finished for an
 * earlier machine, and told limits AnalysisReady notices to one per take.
 */
#include "core/analysis/SignalAnalysis.h"

#include "core/session/ChangeStream.h"

#include <algorithm>
#include <cstring>

void CSignalAnalysis::Open(CSongGraph& song, CHostMachine* machine)
{
    // Bumping the generation before the machine is set makes Feed drop its part-filled ring on its
    // next call.
    generation.fetch_add(1, std::memory_order_release);
    told.store(false, std::memory_order_relaxed);
    song.SetAnalysedMachine(machine, this);
}

void CSignalAnalysis::Close(CSongGraph& song) { song.SetAnalysedMachine(nullptr, nullptr); }

void CSignalAnalysis::Feed(const float* samples, int n)
{
    if (const unsigned now = generation.load(std::memory_order_acquire); now != seenGeneration) {
        seenGeneration = now;
        fill = 0;
    }
    for (int done = 0; done < n;) {
        const int piece = std::min(n - done, analysis::Samples - fill);
        // A null samples pointer feeds n samples of silence.
        if (samples)
            std::memcpy(ring + fill, samples + done, sizeof(float) * static_cast<size_t>(piece));
        else
            std::fill_n(ring + fill, piece, 0.0f);
        fill += piece;
        done += piece;
        if (fill < analysis::Samples)
            continue;
        fill = 0;
        std::memcpy(buffers[back], ring, sizeof ring);
        ringGeneration[back] = seenGeneration;
        // The filled buffer becomes the middle with the Fresh bit, and the old middle becomes the
        // new back. The writer therefore never touches the buffer the reader holds.
        back = middle.exchange(back | Fresh, std::memory_order_acq_rel) & ~Fresh;
        // Only the first ring after a take posts a change; later rings replace the middle without
        // notice until TakeSamples clears told.
        if (!told.exchange(true, std::memory_order_acq_rel))
            changes.Post(SongChange{ChangeKind::AnalysisReady});
    }
}

bool CSignalAnalysis::TakeSamples(float out[analysis::Samples])
{
    // Cleared first: a ring that comes after the take is told again.
    told.store(false, std::memory_order_release);
    if ((middle.load(std::memory_order_acquire) & Fresh) == 0)
        return false;
    // The front buffer given back becomes the middle without the Fresh bit, so it cannot be taken
    // twice.
    front = middle.exchange(front, std::memory_order_acq_rel) & ~Fresh;
    // A ring finished for the machine analysed before the last Open.
    if (ringGeneration[front] != generation.load(std::memory_order_relaxed))
        return false;
    std::memcpy(out, buffers[front], sizeof buffers[front]);
    return true;
}

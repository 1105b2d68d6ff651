/*
 * Gives the views and the envelope editor their reads and writes of wave envelopes. Each access
 * finds the wave again by slot under a CSongLockHold, copies or edits while holding it, and
 * publishes EnvelopeChanged only after the hold has ended. Edits of fields of an existing envelope
 * go through EditEnvelope, while SetPoints may first append envelopes. The two machine queries
 * check that the machine is still in the song before calling its plug-in.
 */
#include "core/edits/EnvelopeEdits.h"

#include "core/edits/MachineEdits.h"
#include "core/envelope/AdsrBuilder.h"
#include "core/session/ChangeStream.h"

#include <graph/SongLock.h>
#include <hostmachine/HostMachine.h>
#include <song/Song.h>
#include <wave/WaveLimits.h>

#include <algorithm>

namespace {

// A plug-in's list ends at a null entry; one that does not is cut here.
constexpr int MaxEnvelopeNames = 256;

}  // namespace

// Takes no lock itself; the caller must hold the song lock while it uses the pointer.
CWave* CEnvelopeEdits::WaveOf(int slot) const { return song.GetWaveTable().Wave(slot); }

CWaveEnvelope* CEnvelopeEdits::EnvelopeOf(int slot, int envelope) const
{
    CWave* wave = WaveOf(slot);
    return wave ? wave->Envelope(envelope) : nullptr;
}

bool CEnvelopeEdits::HasWave(int slot) const
{
    CSongLockHold hold(song);
    // A hold that did not get the lock tests false, so the wave table is not touched without it.
    return hold && WaveOf(slot);
}

std::optional<CWaveEnvelope> CEnvelopeEdits::EnvelopeCopy(int slot, int envelope) const
{
    CSongLockHold hold(song);
    const CWaveEnvelope* record = hold ? EnvelopeOf(slot, envelope) : nullptr;
    if (!record)
        return std::nullopt;
    // The record is copied while the lock is still held, so the copy stays valid after the wave is
    // replaced.
    return *record;
}

template <typename Edit>
bool CEnvelopeEdits::EditEnvelope(int slot, int envelope, Edit edit)
{
    {
        CSongLockHold hold(song);
        CWaveEnvelope* record = hold ? EnvelopeOf(slot, envelope) : nullptr;
        if (!record)
            return false;
        // The edit runs inside the inner scope, so the lock is given back before Published tells
        // listeners.
        edit(*record);
    }
    Published(slot, envelope);
    return true;
}

bool CEnvelopeEdits::SetPoints(int slot, int envelope, std::vector<CEnvelopePoint> points)
{
    // Checked before taking the lock, so an out-of-range index never appends envelopes.
    if (envelope < 0 || envelope >= wavelimits::MaxEnvelopes)
        return false;
    {
        CSongLockHold hold(song);
        CWave* wave = hold ? WaveOf(slot) : nullptr;
        // For envelope 2 at least three envelopes are made to exist; if setting the points then
        // fails, false is returned and nothing is published, while envelopes already appended
        // stay.
        if (!wave || !wave->EnsureEnvelopes(envelope + 1) || !wave->SetEnvelopePoints(envelope, std::move(points)))
            return false;
    }
    Published(slot, envelope);
    return true;
}

bool CEnvelopeEdits::SetEnabled(int slot, int envelope, bool enabled)
{
    return EditEnvelope(slot, envelope, [&](CWaveEnvelope& record) { SetEnvelopeEnabled(record, enabled); });
}

bool CEnvelopeEdits::SetAdsr(int slot, int envelope, const AdsrSettings& s)
{
    return EditEnvelope(slot, envelope, [&](CWaveEnvelope& record) {
        // Values are clamped to 16 bits: -5 becomes 0 and 70000 becomes 65535.
        auto u16 = [](int v) { return static_cast<uint16_t>(std::clamp(v, 0, 0xFFFF)); };
        record.attack = u16(s.attack);
        record.decay = u16(s.decay);
        record.sustain = u16(s.sustain);
        record.release = u16(s.release);
        // The resolution is clamped to 0..255.
        record.resolution = static_cast<uint8_t>(std::clamp(s.resolution, 0, 0xFF));
        record.adsrFlags = static_cast<uint8_t>(PackAdsrFlags(s));
    });
}

std::vector<std::string> CEnvelopeEdits::EnvelopeNames(const CHostMachine* machine) const
{
    std::vector<std::string> names;
    // Contains rejects a null or removed machine before its plug-in is touched.
    if (!machines.Contains(machine) || !machine->GetPlugin())
        return names;
    const CEnvelopeDesc* const* descs = machine->GetPlugin()->GetEnvelopeDescs();
    // The list stops at the first null entry or after MaxEnvelopeNames; a null name gives an empty
    // string, so each name's index stays its envelope number.
    for (int i = 0; descs && descs[i] && i < MaxEnvelopeNames; ++i)
        names.emplace_back(descs[i]->name ? descs[i]->name : "");
    return names;
}

int CEnvelopeEdits::PreviewPosition(const CHostMachine* machine, int envelope) const
{
    if (envelope < 0 || !machines.Contains(machine) || !machine->GetPlugin())
        return -1;
    int position = machine->GetPlugin()->GetPreviewEnvPos(envelope);
    // Any negative answer becomes -1 and larger ones are capped: 70000 gives 65535.
    return position < 0 ? -1 : std::min(position, 0xFFFF);
}

void CEnvelopeEdits::Published(int slot, int envelope)
{
    // Slots count from 0, but the change carries the wave number: slot 0 is published as wave 1.
    changes.Publish(ValueChange(ChangeKind::EnvelopeChanged, slot + 1, envelope));
}

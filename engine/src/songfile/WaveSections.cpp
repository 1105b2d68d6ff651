// "WAVT": the header of every wave in use (names, volume, flags, envelopes,
// layer records); "WAVE": their samples. A song saved without "WAVE" gets
// its samples from the waves' files afterwards.
#include "song/Song.h"
#include "songfile/SectionIo.h"
#include "songfile/SongSections.h"
#include "wave/WaveLimits.h"

#include <cmath>
#include <new>

namespace songfile {
namespace {

constexpr char WavtId[4] = {'W', 'A', 'V', 'T'};
constexpr char WaveId[4] = {'W', 'A', 'V', 'E'};
// Bit 7 of the stored flags byte says envelope records follow; the wave keeps only the low 7 bits.
constexpr uint8_t EnvelopesFollow = 0x80;
// Bit 15 of an envelope's point word marks it disabled, and the low 15 bits are its point count.
constexpr uint16_t EnvelopeDisabled = 0x8000;
// These are fixed bytes per record, used to bound a count before it is read. An envelope is four
// U16, two U8 and the point word (12); a point is x, y and a sustain byte (5); a layer is four I32
// and a root note (17).
constexpr uint64_t EnvelopeRecordBytes = 12;
constexpr uint64_t PointBytes = 5;
constexpr uint64_t LayerBytes = 17;

// The count written first must match the slots SaveEveryWave writes after it, so it counts the
// same non-null slots.
int UsedSlots(const CWaveTable& table)
{
    int used = 0;
    for (int slot = 0; slot < CWaveTable::SlotCount; ++slot)
        used += table.Wave(slot) != nullptr ? 1 : 0;
    return used;
}

// Slot 0 is shown to the user as wave 1.
std::string WaveLabel(int slot) { return "wave " + std::to_string(slot + 1); }

bool SaveWaveHeader(const CSectionContext& context, CSectionWriter& out, const CWave& wave, int slot)
{
    // Names and the envelope and layer counts are checked before the wave's first field is
    // written.
    if (!NameFits(wave.fileName) || !NameFits(wave.name))
        return context.Fail("The name or file name of " + WaveLabel(slot) + " is longer than a song file can hold.");
    if (wave.EnvelopeCount() > wavelimits::MaxEnvelopes || wave.LayerCount() > wavelimits::MaxLayers)
        return context.Fail(WaveLabel(slot) + " has more envelopes or layers than a song file can hold.");
    out.Name(wave.fileName);
    out.Name(wave.name);
    out.F32(wave.volume);
    const bool envelopes = wave.EnvelopeCount() > 0;
    out.U8(static_cast<uint8_t>((wave.flags & 0x7F) | (envelopes ? EnvelopesFollow : 0)));
    if (envelopes) {
        out.U16(static_cast<uint16_t>(wave.EnvelopeCount()));
        for (int e = 0; e < wave.EnvelopeCount(); ++e) {
            const CWaveEnvelope& envelope = *wave.Envelope(e);
            if (envelope.points.size() > static_cast<size_t>(wavelimits::MaxEnvelopePoints))
                return context.Fail("An envelope of " + WaveLabel(slot) + " has too many points.");
            out.U16(envelope.attack);
            out.U16(envelope.decay);
            out.U16(envelope.sustain);
            out.U16(envelope.release);
            out.U8(envelope.resolution);
            out.U8(envelope.adsrFlags);
            out.U16(static_cast<uint16_t>(envelope.points.size() | (envelope.enabled ? 0 : EnvelopeDisabled)));
            for (const CEnvelopePoint& point : envelope.points) {
                out.U16(static_cast<uint16_t>(point.x));
                out.U16(static_cast<uint16_t>(point.y));
                // The loader sets EnvelopePointSustain on y again when bit 0 of this byte is 1.
                out.U8((point.y & EnvelopePointSustain) != 0 ? 1 : 0);
            }
        }
    }
    out.U8(static_cast<uint8_t>(wave.LayerCount()));
    for (int l = 0; l < wave.LayerCount(); ++l) {
        const CWaveLayer& layer = *wave.Layer(l);
        out.I32(layer.sampleCount);
        out.I32(layer.loopStart);
        out.I32(layer.loopEnd);
        out.I32(layer.samplesPerSecond);
        out.U8(static_cast<uint8_t>(layer.rootNote));
    }
    return out.Ok();
}

// A wave as its header describes it, its layers still without samples.
std::unique_ptr<CWave> ReadWaveHeader(CWaveTable& table, CSectionReader& in)
{
    // The wave is held only by this unique_ptr, and LoadWaveHeaders puts it in its slot only after
    // the whole header has read, so a damaged header leaves the slot as it was.
    std::unique_ptr<CWave> wave = table.NewWave();
    if (wave == nullptr)
        return nullptr;
    in.Name(wave->fileName);
    in.Name(wave->name);
    const float volume = in.F32();
    const uint8_t flags = in.U8();
    // Name fails the reader on a missing terminator, so this one check covers both names and the
    // fixed fields.
    if (!in.Ok())
        return nullptr;
    if ((flags & EnvelopesFollow) != 0) {
        const int count = in.U16();
        // Bounding the count by 12 bytes a record keeps a count of 65535 in a short section from
        // reaching EnsureEnvelopes.
        if (!in.Has(static_cast<uint64_t>(count) * EnvelopeRecordBytes) || !wave->EnsureEnvelopes(count))
            return nullptr;
        for (int e = 0; e < count; ++e) {
            CWaveEnvelope& envelope = *wave->Envelope(e);
            envelope.attack = in.U16();
            envelope.decay = in.U16();
            envelope.sustain = in.U16();
            envelope.release = in.U16();
            envelope.resolution = in.U8();
            envelope.adsrFlags = in.U8();
            const uint16_t pointWord = in.U16();
            envelope.enabled = (pointWord & EnvelopeDisabled) == 0 ? 1 : 0;
            const int points = pointWord & 0x7FFF;
            // Points, up to 32767, are bounded by 5 bytes each before a vector of that size is
            // made.
            if (!in.Has(static_cast<uint64_t>(points) * PointBytes))
                return nullptr;
            std::vector<CEnvelopePoint> read(static_cast<size_t>(points));
            for (CEnvelopePoint& point : read) {
                point.x = in.U16();
                point.y = in.U16();
                if ((in.U8() & 1) != 0)
                    point.y |= EnvelopePointSustain;
            }
            if (!in.Ok() || !wave->SetEnvelopePoints(e, std::move(read)))
                return nullptr;
        }
    }
    const int layers = in.U8();
    if (!in.Has(static_cast<uint64_t>(layers) * LayerBytes))
        return nullptr;
    // All records are read and checked before any layer is added to the wave.
    CWaveLayer records[wavelimits::MaxLayers] = {};
    int64_t total = 0;
    for (int l = 0; l < layers; ++l) {
        CWaveLayer& record = records[l];
        record.sampleCount = in.I32();
        record.loopStart = in.I32();
        record.loopEnd = in.I32();
        record.samplesPerSecond = in.I32();
        record.rootNote = in.U8();
        // The sum runs in 64 bits: layers of 1000, 2000 and 3000 samples give 6000. It is checked
        // after each layer, together with a negative count.
        total += record.sampleCount;
        if (!in.Ok() || record.sampleCount < 0 || total > wavelimits::MaxWaveSamples)
            return nullptr;
    }
    // Every layer is added at root 0, which keeps the file's order; the
    // records are filled in afterwards. Nobody sees the wave yet.
    for (int l = 0; l < layers; ++l) {
        if (!wave->AddLayer(0, 0))
            return nullptr;
    }
    for (int l = 0; l < layers; ++l) {
        CWaveLayer& layer = *wave->Layer(l);
        layer.sampleCount = records[l].sampleCount;  // the samples follow in "WAVE" or from the file
        layer.loopStart = records[l].loopStart;
        layer.loopEnd = records[l].loopEnd;
        layer.samplesPerSecond = records[l].samplesPerSecond;
        layer.rootNote = records[l].rootNote;
        NormaliseLayer(layer);
    }
    // Adding layers set these to their defaults.
    wave->volume = std::isfinite(volume) ? volume : 1.0f;
    wave->flags = flags & 0x7F;
    return wave;
}

bool SaveWaveData(const CSectionContext& context, CSectionWriter& out, const CWave& wave, int slot)
{
    // Each sample takes two bytes. A wave of 2^31 samples would need 2^32 bytes, one more than the
    // U32 size field holds, and is refused.
    const int64_t bytes = 2 * wave.TotalSamples();
    if (bytes > 0xFFFFFFFFLL)
        return context.Fail(WaveLabel(slot) + " has more samples than a song file can hold.");
    // Format 0 is the only one LoadWaveData takes.
    out.U8(0);
    out.U32(static_cast<uint32_t>(bytes));
    std::vector<uint8_t> buffer;
    for (int l = 0; l < wave.LayerCount() && out.Ok(); ++l) {
        const CWaveLayer& layer = *wave.Layer(l);
        // A negative sampleCount is written as no samples.
        const size_t count = static_cast<size_t>(std::max(layer.sampleCount, 0));
        buffer.assign(2 * count, 0);  // a layer still without samples is written as silence
        if (layer.samples != nullptr) {
            for (size_t i = 0; i < count; ++i)
                PutU16(buffer.data() + 2 * i, static_cast<uint16_t>(layer.samples[i]));
        }
        out.Bytes(buffer.data(), buffer.size());
    }
    return out.Ok();
}

}  // namespace

namespace {

// Both wave sections: the count of used slots, then each used slot's number
// and what saveOne writes of its wave.
template <class SaveOne>
bool SaveEveryWave(const CSectionContext& context, CSectionFile& file, const char* id, SaveOne saveOne)
{
    CWaveTable& table = context.song.GetWaveTable();
    if (!file.BeginSection(id))
        return false;
    CSectionWriter out(file);
    out.U16(static_cast<uint16_t>(UsedSlots(table)));
    for (int slot = 0; slot < CWaveTable::SlotCount; ++slot) {
        const CWave* wave = table.Wave(slot);
        if (wave == nullptr)
            continue;
        out.U16(static_cast<uint16_t>(slot));
        // A wave that fails stops the section unended, and the save fails.
        if (!saveOne(out, *wave, slot))
            return false;
    }
    return out.Ok() && file.EndSection();
}

}  // namespace

bool SaveWaveHeaders(const CSectionContext& context, CSectionFile& file)
{
    return SaveEveryWave(context, file, WavtId, [&](CSectionWriter& out, const CWave& wave, int slot) {
        return SaveWaveHeader(context, out, wave, slot);
    });
}

bool LoadWaveHeaders(const CSectionContext& context, CSectionFile& file)
{
    if (!file.BeginSection(WavtId))
        return true;
    CWaveTable& table = context.song.GetWaveTable();
    CSectionReader in(file);
    const int count = in.U16();
    // Each wave is held to what a wave may have, as in the song; the song
    // has no limit for all waves together, so neither has the file. The
    // samples come from the file or from the wave files; what neither
    // brings is made as silence within a bound (SilenceMissingSamples).
    for (int i = 0; i < count; ++i) {
        const int slot = in.U16();
        // A slot read by U16 is never negative, so only its upper bound is checked.
        if (!in.Ok() || slot >= CWaveTable::SlotCount)
            return context.Damaged("WAVT");
        std::unique_ptr<CWave> wave = ReadWaveHeader(table, in);
        if (wave == nullptr)
            return context.Damaged("WAVT");
        if (!table.PutWave(slot, std::move(wave)))
            return context.Fail("The waves could not be loaded.");
    }
    // The loop checks the reader at each wave, so this catches a count that could not be read: a
    // failed U16 gives 0 waves and ends up here.
    return in.Ok() || context.Damaged("WAVT");
}

bool SaveWaveData(const CSectionContext& context, CSectionFile& file)
{
    return SaveEveryWave(context, file, WaveId, [&](CSectionWriter& out, const CWave& wave, int slot) {
        return SaveWaveData(context, out, wave, slot);
    });
}

bool LoadWaveData(const CSectionContext& context, CSectionFile& file)
{
    if (!file.BeginSection(WaveId))
        return true;
    CWaveTable& table = context.song.GetWaveTable();
    CSectionReader in(file);
    const int count = in.U16();
    for (int i = 0; i < count; ++i) {
        const int slot = in.U16();
        const int format = in.U8();
        const uint32_t bytes = in.U32();
        // A stored size larger than the rest of the section counts as damage and is found before
        // any sample is read; a failed read of the slot, format or size also fails here.
        if (!in.Has(bytes))
            return context.Damaged("WAVE");
        CWave* wave = table.Wave(slot);
        // An entry that does not fit its header is passed over: its wave
        // keeps waiting for samples and is reloaded from its file.
        if (wave == nullptr || format != 0 || static_cast<int64_t>(bytes) != 2 * wave->TotalSamples()) {
            // A Skip that fails also fails the reader, which the next Has or the last check
            // reports.
            in.Skip(bytes);
            continue;
        }
        std::vector<uint8_t> raw;
        for (int l = 0; l < wave->LayerCount(); ++l) {
            // Each layer's samples are read in turn, 2 bytes each with the low byte first, into a
            // new buffer that replaces the layer's.
            const int samples = std::max(wave->Layer(l)->sampleCount, 0);
            std::unique_ptr<int16_t[]> buffer;
            // Sizes come from the header's counts, so an allocation that fails is reported as lack
            // of memory instead of ending the load with an exception.
            try {
                raw.resize(2 * static_cast<size_t>(samples));
                buffer.reset(new int16_t[static_cast<size_t>(samples)]);
            } catch (const std::bad_alloc&) {
                return context.Fail("Not enough memory to load " + WaveLabel(slot) + ".");
            }
            if (!in.Bytes(raw.data(), raw.size()))
                return context.Damaged("WAVE");
            for (int s = 0; s < samples; ++s)
                buffer[static_cast<size_t>(s)] = static_cast<int16_t>(GetU16(raw.data() + 2 * s));
            if (!wave->ReplaceSamples(l, std::move(buffer), samples))
                return context.Fail("The samples of " + WaveLabel(slot) + " could not be loaded.");
        }
    }
    // As in LoadWaveHeaders, a count that could not be read reports damage here.
    return in.Ok() || context.Damaged("WAVE");
}

}  // namespace songfile

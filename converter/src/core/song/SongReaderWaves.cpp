// The song reader's "WAVT": each wave header with its envelopes and layers,
// listed, and kept as the bytes it was read from for a taker.
#include "core/song/SongReader.h"

#include "core/song/SongFormat.h"

#include <algorithm>

namespace m2quom {

namespace {

// Appends what is read to a record's bytes, when there is a record (a
// reading that only lists keeps none).
class Recorder {
public:
    Recorder(SongSource& in, std::vector<std::uint8_t>* out) : in_(in), out_(out) {}
    std::uint8_t u8() {
        const std::uint8_t v = in_.u8();
        if (out_)
            out_->push_back(v);
        return v;
    }
    std::uint16_t u16() {
        const std::uint16_t v = in_.u16();
        put(v, 2);
        return v;
    }
    std::uint32_t u32() {
        const std::uint32_t v = in_.u32();
        put(v, 4);
        return v;
    }
    std::string name() {
        std::string s = in_.name();
        if (out_) {
            out_->insert(out_->end(), s.begin(), s.end());
            out_->push_back(0);
        }
        return s;
    }
    // Makes room for n more bytes.
    void expect(std::size_t n) {
        if (out_)
            out_->reserve(out_->size() + n);
    }
    std::size_t size() const { return out_ ? out_->size() : 0; }

private:
    void put(std::uint32_t v, int n) {
        if (!out_)
            return;
        for (int i = 0; i < n; ++i)
            out_->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    SongSource& in_;
    std::vector<std::uint8_t>* out_;
};

} // namespace

void SongReader::readWaveHeaders(SectionTaker* taker) {
    RunLog& log = ctx_.log;
    const int count = readCount(" instrs: %x", kWaveHeaderBytes);
    waveEntries = count;
    int highest = -1;
    // The records are kept for a taker alone; the count was checked
    // against what is left.
    std::vector<WaveHeaderRecord> headers;
    if (taker)
        headers.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        WaveHeaderRecord w;
        Recorder r(in_, taker ? &w.bytes : nullptr);
        // Room for a header of two short names without envelopes and one
        // layer; the counts read below add theirs before it is filled.
        r.expect(kWaveHeaderBytes - 2 + 32 + kLayerBytes);
        w.slot = in_.u16();
        highest = std::max<int>(highest, w.slot);
        log.printf("\n%x:", w.slot);
        const std::string file = r.name();
        log.printf("(%s,", file.c_str());
        const std::string name = r.name();
        log.printf("%s)", name.c_str());
        log.printf(" vol:%x", r.u32());
        const std::uint8_t flags = r.u8();
        log.printf(" flag:%x", flags);
        if (flags & 0x80) {
            const int envelopes = r.u16();
            log.printf(" envs:%x:", envelopes);
            in_.need(static_cast<std::uint64_t>(envelopes) * kEnvelopeBytes);
            r.expect(static_cast<std::size_t>(envelopes) * kEnvelopeBytes + 1 + kLayerBytes);
            for (int e = 0; e < envelopes; ++e) {
                const int attack = r.u16();
                const int decay = r.u16();
                const int sustain = r.u16();
                const int release = r.u16();
                const int resolution = r.u8();
                const int adsrFlags = r.u8();
                const int pointWord = r.u16();
                log.printf("\n  %x: att:%x dec:%x sus:%x rel:%x adiv:%x aflg:%x points:%x:", e, attack, decay,
                           sustain, release, resolution, adsrFlags, pointWord);
                const int points = pointWord & 0x7FFF;
                in_.need(static_cast<std::uint64_t>(points) * kPointBytes);
                for (int p = 0; p < points; ++p) {
                    const int x = r.u16();
                    const int y = r.u16();
                    const int pointFlags = r.u8();
                    log.printf("\n     %x:(%x %x) flag: %x", p, x, y, pointFlags);
                }
            }
        }
        const int layers = r.u8();
        log.printf(" lvls:%x:", layers);
        in_.need(static_cast<std::uint64_t>(layers) * kLayerBytes);
        r.expect(static_cast<std::size_t>(layers) * kLayerBytes);
        if (taker)
            w.layerRates.reserve(static_cast<std::size_t>(layers));
        for (int l = 0; l < layers; ++l) {
            log.printf("\n   %x", l);
            log.printf(" samples:%x", r.u32());
            log.printf(" (loop:%x->", r.u32());
            log.printf("%x)", r.u32());
            if (taker)
                w.layerRates.push_back(r.size());
            log.printf(" srate:%x", r.u32());
            log.printf(" root: %x", r.u8());
        }
        if (taker)
            headers.push_back(std::move(w));
    }
    waveSlots = highest + 1;
    if (taker)
        taker->take(headers);
}

} // namespace m2quom

/*
 * Reads instrument heads, bodies and delta-coded sample data, either from an XM module's
 * instrument block or from a single XI file, into ConvInstrument records. In pass 1 it can also
 * build wave data through the WaveData calls (dowave 2). Alternatively it builds one XI file per
 * XM instrument with samples through an XiImage filled alongside the read (dowave 1).
 * InstrumentReader::run loops over the instruments. readXmHead or readXiHead reads each head and
 * calls readBody. readSamples then reads all of the instrument's sample headers before any sample
 * data.
 */
#include "core/convert/XmInstruments.h"

#include "core/ByteIO.h"
#include "core/convert/InstrumentFiles.h"
#include "core/convert/LogSwitch.h"
#include "core/convert/WaveData.h"
#include "core/convert/XiImage.h"

#include <algorithm>
#include <cstdio>

namespace m2quom {

namespace {

// An XM instrument header: size, name, type and sample count; with samples
// the sample header size and the part that an XI file holds as well.
constexpr std::uint32_t kXmEmptyInstrumentBytes = 29;
// The 29 leading bytes plus the 4-byte sample header size plus the 210 body bytes. A header bigger
// than this has its extra bytes skipped.
constexpr std::uint32_t kXmInstrumentBytes = 243;
// Key map, both envelopes, their points and types, vibrato, fade-out and the
// reserved word: copied as they are between XM and XI files.
constexpr std::size_t kBodyBytes = 210;
constexpr int kKeys = 96;
constexpr int kEnvelopePoints = 12;
// A song file counts a wave's layers in one byte.
constexpr int kMaxSamples = 255;
// Three u32 fields, six bytes and a 22-byte name.
constexpr std::size_t kSampleHeaderBytes = 40;

std::uint16_t u16At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

class InstrumentReader {
public:
    InstrumentReader(Conversion& conv, InputBytes& in) : c_(conv), in_(in), log_(conv.ctx.log) {}

    void run(int firstIndex) {
        LogSwitch listing(log_);
        // Listing is on only in pass 0 with dolist.
        listing.set(c_.pass == 0 && c_.options.dolist);
        const bool xm = c_.xm;
        // The records are made once. Later calls and passes reuse them, and resetRecord clears
        // each one before its head is read.
        if (c_.instruments.empty())
            c_.instruments.assign(static_cast<std::size_t>(std::max(c_.instrumentCount, 0)), ConvInstrument{});
        log_.printf("\nInstruments:");
        std::string xiName;
        // An XI file opens with a 20-byte tag, a 24-byte name field kept to 23 characters, and a
        // 20-byte creator text.
        if (!xm) {
            std::string text;
            in_.text(20, text);
            log_.printf("Tag:%s", text.c_str());
            std::string name;
            in_.text(24, name);
            xiName = name.substr(0, 23);
            log_.printf("Name:%s", xiName.c_str());
            in_.text(20, text);
            log_.printf("\nCreat:%s", text.c_str());
        }
        // Wave data is built only in pass 1 with dowave 2, and beginWaveData starts its body only
        // once per run.
        writeWaves_ = c_.pass == 1 && c_.options.dowave == 2;
        if (writeWaves_)
            beginWaveData(c_);
        counter_ = firstIndex;
        // An XM reads from firstIndex up to instrumentCount; an XI file holds the one instrument
        // at firstIndex. The loop also stops at the end of the records or when a head cannot be
        // read.
        const int last = xm ? c_.instrumentCount : firstIndex + 1;
        for (int i = firstIndex; i < last && i < static_cast<int>(c_.instruments.size()); ++i) {
            ConvInstrument& ins = c_.instruments[static_cast<std::size_t>(i)];
            if (!(xm ? readXmHead(ins, i) : readXiHead(ins, xiName)))
                break;
            if (ins.sampleCount == 0) {
                if (!c_.midiRead)
                    ins.waveNumber = 0;
            } else {
                readSamples(ins, i);
            }
            log_.printf("\npos=%ld", static_cast<long>(in_.position()));
        }
        // counter_ advances once per instrument that reaches readSamples, placeholders included.
        // From index 0, instruments with 3, 0 and 2 samples give 2.
        if (xm)
            c_.instrumentsUsed = counter_ - firstIndex;
    }

private:
    void forced(const char* text) {
        log_.force = 1;
        log_.printf("%s", text);
    }

    // Clears what an earlier pass left, so an empty or unreadable instrument keeps no old samples
    // or envelope.
    void resetRecord(ConvInstrument& ins) {
        ins.sampleCount = 0;
        ins.placeholder = false;
        ins.byteCount = 0;
        ins.envelopePoints = 0;
        ins.sustainPoint = 0;
        ins.envelopeFlags = 0;
        ins.fadeout = 0;
        ins.samples.clear();
    }

    // The instrument's header in an XM module; false at the end of the file.
    bool readXmHead(ConvInstrument& ins, int i) {
        resetRecord(ins);
        const std::uint32_t size = in_.u32le();
        std::string name;
        in_.text(22, name);
        const int type = in_.u8();
        const int count = in_.u16le();
        if (in_.eof()) {
            forced("EOF!3! ");
            return false;
        }
        ins.headerSize = size;
        ins.name = name;
        log_.printf("\n\n%x:isize: %d", i, static_cast<int>(size));
        log_.printf(" Name:%s", name.c_str());
        log_.printf(" type:%x", type);
        log_.printf(" samples:%x", count);
        xiWanted_ = c_.pass == 1 && c_.options.dowave == 1;
        // An empty instrument's header is only its size field's count of bytes. With dowave 2 it
        // becomes a one-sample placeholder, so it still gets a wave and a header.
        if (count == 0) {
            if (size < kXmEmptyInstrumentBytes)
                c_.fatal("Empty instrument is too short, should take at least 29 bytes\n");
            in_.skip(size - kXmEmptyInstrumentBytes);
            if (c_.options.dowave == 2) {
                ins.placeholder = true;
                ins.sampleCount = 1;
            }
            // An empty instrument gets no XI file: it would hold no sample.
            xiWanted_ = false;
            return true;
        }
        // The song counts layers in one byte, so more than 255 samples ends the run.
        if (count > kMaxSamples)
            c_.fatal("Badly formed XM file: instrument " + std::to_string(i + 1) + " has " + std::to_string(count) +
                     " samples");
        const std::uint32_t sampleHeaderSize = in_.u32le();
        if ((sampleHeaderSize & 0xFFFF) == 0xFFFF)
            c_.fatal("\nIncorrect Input File, probably wrong pattern number or emtpy XI-File!!!");
        log_.printf("  hlen? %x  \nsample_map:", static_cast<unsigned>(sampleHeaderSize));
        if (xiWanted_)
            xi_.begin(name);
        readBody(ins);
        // The header's own size says where the sample headers start.
        if (size < kXmInstrumentBytes)
            c_.fatal("Badly formed XM file: the header of instrument " + std::to_string(i + 1) + " has " +
                     std::to_string(size) + " bytes");
        // Skips whatever the size field adds past the fixed part; a size of 263 skips 20. Reading
        // then resumes at the sample headers.
        in_.skip(size - kXmInstrumentBytes);
        ins.sampleCount = count;
        if (xiWanted_)
            xi_.body(body_, count);
        return true;
    }

    // An XI file's instrument after its name; false when it holds none.
    bool readXiHead(ConvInstrument& ins, const std::string& name) {
        resetRecord(ins);
        ins.name = name;
        xiWanted_ = false;
        const std::uint16_t version = in_.u16le();
        if (version == 0xFFFF)
            return false;
        log_.printf("  hlen? %x  \nsample_map:", version);
        readBody(ins);
        // These are the 20 bytes that XiImage::body writes as zeros before the sample count.
        in_.skip(20);
        const int count = in_.u16le();
        log_.printf("  samples:%2x:", count);
        if (in_.eof() || count > kMaxSamples) {
            forced("\nDamaged XI file: no samples read");
            return false;
        }
        ins.sampleCount = count;
        return true;
    }

    // Key map, envelopes and the bytes after them, as XM and XI files share them.
    void readBody(ConvInstrument& ins) {
        // Bytes 0 to 95 are the key map. Bytes 96 to 143 and 144 to 191 are the volume and panning
        // envelope points, four bytes each. Counts, sustain and loop points, types and vibrato
        // follow, then the fade-out at 206 and the reserved word at 208.
        body_.resize(kBodyBytes);
        for (std::size_t k = 0; k < kBodyBytes; ++k)
            body_[k] = in_.u8();
        for (int k = 0; k < kKeys; ++k) {
            log_.printf("%2x ", body_[static_cast<std::size_t>(k)]);
            if (k % 24 == 23)
                log_.printf("\n");
        }
        log_.printf("\nvolume_envelope:");
        for (int p = 0; p < kEnvelopePoints; ++p) {
            const std::size_t at = 96 + 4 * static_cast<std::size_t>(p);
            ins.envelopeX[static_cast<std::size_t>(p)] = u16At(body_, at);
            ins.envelopeLevel[static_cast<std::size_t>(p)] = u16At(body_, at + 2);
        }
        listPoints(96);
        log_.printf("\npanning_envelope:");
        listPoints(144);
        // A count above 12 is ignored, leaving envelopePoints at 0, so the wave header writes its
        // default envelope.
        const int points = body_[192];
        if (points <= kEnvelopePoints)
            ins.envelopePoints = points;
        // Not range-checked here; the wave header writer compares it with the point count.
        ins.sustainPoint = body_[194];
        ins.envelopeFlags = body_[200];
        ins.fadeout = u16At(body_, 206);
        log_.printf("\nVolPts:%x ", points);
        log_.printf("  PanPts:%x ", body_[193]);
        log_.printf(" Volsus:%x ", body_[194]);
        log_.printf(" (loop:%x", body_[195]);
        log_.printf(" %x)", body_[196]);
        log_.printf(" Pansus:%x ", body_[197]);
        log_.printf(" (loop:%x", body_[198]);
        log_.printf(" %x)", body_[199]);
        log_.printf("\nvoltype:%2x", body_[200]);
        log_.printf(" pantype:%2x", body_[201]);
        log_.printf(" vibtype:%2x", body_[202]);
        log_.printf("  sweep:%2x", body_[203]);
        log_.printf(" depth:%2x", body_[204]);
        log_.printf(" rate:%2x", body_[205]);
        log_.printf("\nvolfade:%x", ins.fadeout);
        log_.printf(" reserved %x", u16At(body_, 208));
    }

    // The 12 points of an envelope from a byte of the body on, six a line.
    void listPoints(std::size_t from) {
        for (int p = 0; p < kEnvelopePoints; ++p) {
            const std::size_t at = from + 4 * static_cast<std::size_t>(p);
            log_.printf("(%4x,%4x)", u16At(body_, at), u16At(body_, at + 2));
            if (p == 5)
                log_.printf("\n");
        }
    }

    void readSamples(ConvInstrument& ins, int i) {
        // Module instrument i+1 maps to wave counter_+1. Instruments without samples never get
        // here, so their entries keep what they held.
        if (!c_.xi && i + 1 < static_cast<int>(c_.sampleMap.size()))
            c_.sampleMap[static_cast<std::size_t>(i + 1)] = counter_ + 1;
        if (!c_.midiRead)
            ins.waveNumber = counter_ + 1;
        // counter_ is the wave's slot, numbered from 0 among instruments that have samples.
        const std::size_t entry = writeWaves_ ? beginWave(c_, counter_) : 0;
        ++counter_;
        ins.samples.assign(static_cast<std::size_t>(ins.sampleCount), ConvSample{});
        // A placeholder reads no sample header from the file.
        if (ins.placeholder) {
            ConvSample& s = ins.samples.front();
            s.firstNote = 49;
            s.volume = 0;
        } else {
            for (std::size_t s = 0; s < ins.samples.size(); ++s)
                readSampleHeader(ins.samples[s], s);
            mapFirstNotes(ins);
        }
        bool cut = false;
        // Sample data follows all the headers, in header order. A cut file is reported once per
        // instrument.
        for (std::size_t s = 0; s < ins.samples.size(); ++s)
            readSampleData(ins.samples[s], s, cut);
        if (cut)
            forced("EOF!2! ");
        if (writeWaves_) {
            ins.byteCount = static_cast<std::uint32_t>(c_.waveData.size() - entry - 4);
            endWave(c_, entry);
        }
        if (xiWanted_)
            writeXiFile(i);
    }

    void readSampleHeader(ConvSample& s, std::size_t index) {
        // Stays 97 only for a sample that no key selects first.
        s.firstNote = 97;
        s.length = in_.u32le();
        s.loopStart = in_.u32le();
        s.loopLength = in_.u32le();
        log_.printf("\n%2x:%lx ", static_cast<unsigned>(index), static_cast<unsigned long>(s.length));
        log_.printf("(loop:%lx+%lx)", static_cast<unsigned long>(s.loopStart), static_cast<unsigned long>(s.loopLength));
        s.volume = in_.u8();
        const int fine = in_.u8();
        // The byte is read as signed, so 200 gives -56.
        s.finetune = fine > 127 ? fine - 256 : fine;
        s.type = in_.u8();
        s.is16Bit = (s.type & 0x10) != 0;
        s.loop = (s.type & 0x03) != 0;
        const int pan = in_.u8();
        const int rel = in_.u8();
        s.relativeNote = rel > 128 ? rel - 256 : rel;
        const int reserved = in_.u8();
        std::string name;
        in_.text(22, name);
        log_.printf(" vol:%x tun:%x typ:%x pan:%x trn:%x res:%x %s", s.volume, fine, s.type, pan, rel, reserved,
                    name.c_str());
        if (xiWanted_) {
            std::vector<std::uint8_t>& h = xi_.sampleHeaders;
            putXiU32(h, s.length); // the length actually read replaces it later
            putXiU32(h, s.loopStart);
            putXiU32(h, s.loopLength);
            for (int b : {s.volume, fine, static_cast<int>(s.type), pan, rel, reserved})
                h.push_back(static_cast<std::uint8_t>(b));
            putXiText(h, name, 22);
        }
    }

    // A sample starts at the first key that names it above every sample
    // named by a lower key.
    void mapFirstNotes(ConvInstrument& ins) {
        // With the key map 0, 0, 1, 1, 0, 2, samples 0, 1 and 2 get first notes 1, 3 and 6. A
        // lower number after a higher one changes nothing, and numbers at or above sampleCount
        // still raise highest.
        int highest = -1;
        for (int k = 0; k < kKeys; ++k) {
            const int s = body_[static_cast<std::size_t>(k)];
            if (s > highest && s < ins.sampleCount)
                ins.samples[static_cast<std::size_t>(s)].firstNote = k + 1;
            highest = std::max(highest, s);
        }
    }

    // The delta-coded data: 8-bit bytes or 16-bit words, each added to a
    // running sum that is the sample. A file that ends early leaves the
    // sample as long as what it holds.
    void readSampleData(ConvSample& s, std::size_t index, bool& cut) {
        // Takes the smaller of the header's length and the bytes left in the input.
        const std::uint32_t have = static_cast<std::uint32_t>(std::min<std::size_t>(s.length, in_.remaining()));
        if (have < s.length && !cut) {
            forced("EOF!!! ");
            cut = true;
        }
        // With the alternate generator the data is still read and copied to the XI image but not
        // added to the wave. The single zero sample below is written instead.
        const bool silent = c_.alternateGenerator();
        std::uint16_t sum = 0;
        if (s.is16Bit) {
            for (std::uint32_t w = 0; w < have / 2; ++w) {
                const std::uint8_t low = in_.u8(), high = in_.u8();
                if (xiWanted_) {
                    xi_.data.push_back(low);
                    xi_.data.push_back(high);
                }
                // The sum wraps in 16 bits: 0xFFF0 plus 0x0020 gives 0x0010.
                sum = static_cast<std::uint16_t>(sum + (low | high << 8));
                if (writeWaves_ && !silent)
                    addWaveSample(c_, sum);
            }
            // The odd last byte of a 16-bit sample is no sample, but the next
            // sample's data starts after it.
            if (have % 2 != 0) {
                const std::uint8_t odd = in_.u8();
                if (xiWanted_)
                    xi_.data.push_back(odd);
            }
        } else {
            for (std::uint32_t b = 0; b < have; ++b) {
                const std::uint8_t v = in_.u8();
                if (xiWanted_)
                    xi_.data.push_back(v);
                // 8-bit deltas go into the high byte, so bytes 10 then 250 give sums 0x0A00 and
                // 0x0400.
                sum = static_cast<std::uint16_t>(sum + (v << 8));
                if (writeWaves_ && !silent)
                    addWaveSample(c_, sum);
            }
        }
        // The sample's length becomes the bytes actually read. The XI copy's length field, the
        // first u32 of this sample's 40-byte header, is patched to match.
        s.length = have;
        if (xiWanted_) {
            std::vector<std::uint8_t>& h = xi_.sampleHeaders;
            const std::size_t at = index * kSampleHeaderBytes;
            for (int b = 0; b < 4; ++b)
                h[at + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(have >> (8 * b));
        }
        const std::uint32_t samples = s.is16Bit ? have / 2 : have;
        // When no whole sample was read, as with a 16-bit sample of one byte, or when the
        // generator is silent, the layer becomes one 8-bit zero sample with no loop. That is what
        // endWave then counts.
        if ((samples == 0 || silent) && writeWaves_) {
            // One silent 8-bit sample, so the wave table's layer and the
            // wave data agree.
            addWaveSample(c_, 0);
            s.length = 1;
            s.is16Bit = false;
            s.loop = false;
            s.loopStart = s.loopLength = 0;
        }
    }

    void writeXiFile(int i) { write_xi_image(c_, i, xi_); }

    Conversion& c_;
    InputBytes& in_;
    RunLog& log_;
    bool writeWaves_ = false;
    // Set per head: readXmHead enables it only in pass 1 with dowave 1 and only for instruments
    // with samples, and readXiHead always clears it.
    bool xiWanted_ = false;
    int counter_ = 0;
    // The current instrument's 210 body bytes. mapFirstNotes reads its key map, and XiImage::body
    // copies it.
    std::vector<std::uint8_t> body_;
    XiImage xi_;
};

} // namespace

void read_xm_instruments(Conversion& conv, InputBytes& in, int firstIndex) {
    InstrumentReader(conv, in).run(firstIndex);
}

} // namespace m2quom

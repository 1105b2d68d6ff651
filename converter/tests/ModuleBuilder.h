// Small made-up modules for the conversion tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// A 31-sample, 4-channel MOD ("M.K.") with every pattern empty.
struct ModBuilder {
    explicit ModBuilder(int patterns, int sampleBytes = 8) : patterns_(patterns) {
        // The header takes 1084 bytes: title, 31 sample headers of 30 bytes, song length, a byte
        // at 951, a 128-entry order table and the tag. Each pattern then takes 1024 bytes: 64 rows
        // of 4 channels of 4 bytes.
        bytes.assign(1084 + static_cast<std::size_t>(patterns) * 1024, 0);
        std::memcpy(bytes.data(), "made-up tune", 12);
        std::memcpy(bytes.data() + 1080, "M.K.", 4);
        bytes[950] = static_cast<std::uint8_t>(patterns);
        bytes[951] = 127;
        for (int p = 0; p < patterns; ++p)
            bytes[952 + static_cast<std::size_t>(p)] = static_cast<std::uint8_t>(p);
        // Only sample 0 gets a header; the other 30 stay all zero, so they have no length.
        sample(0, sampleBytes, 0, 64);
        for (int b = 0; b < sampleBytes; ++b)
            samples.push_back(static_cast<std::uint8_t>(b * 16));
    }
    void sample(int i, int lengthBytes, int finetune, int volume) {
        // Sample headers follow the 20-byte title, 30 bytes each: a 22-byte name, then the length
        // in words high byte first, finetune, volume, loop start and loop length.
        std::uint8_t* h = bytes.data() + 20 + 30 * i;
        std::memcpy(h, "sample", 6);
        // Lengths are stored in 16-bit words, so 8 bytes give 4, written 00 04; an odd byte count
        // loses its last byte.
        h[22] = static_cast<std::uint8_t>((lengthBytes / 2) >> 8);
        h[23] = static_cast<std::uint8_t>(lengthBytes / 2);
        h[24] = static_cast<std::uint8_t>(finetune);
        h[25] = static_cast<std::uint8_t>(volume);
        h[29] = 1; // loop length one word: no loop
    }
    // order and songLength only rewrite the order table, and the patterns stay as allocated.
    void order(int entry, int pattern) { bytes[952 + static_cast<std::size_t>(entry)] = static_cast<std::uint8_t>(pattern); }
    void songLength(int n) { bytes[950] = static_cast<std::uint8_t>(n); }
    void cell(int p, int row, int ch, int period, int instrument, int effect, int parameter) {
        // Each cell is 4 bytes, at p*1024 + row*16 + ch*4 past the header.
        std::uint8_t* c = bytes.data() + 1084 + p * 1024 + row * 16 + ch * 4;
        // The instrument's high nibble shares byte 0 with the period's top bits, and its low
        // nibble shares byte 2 with the effect. Period 428 (0x1AC), instrument 1, effect 0xC and
        // parameter 0x40 give 01 AC 1C 40. Nothing is masked, so period must fit 12 bits and
        // effect 4.
        c[0] = static_cast<std::uint8_t>((instrument & 0xF0) | (period >> 8));
        c[1] = static_cast<std::uint8_t>(period);
        c[2] = static_cast<std::uint8_t>(((instrument & 0x0F) << 4) | effect);
        c[3] = static_cast<std::uint8_t>(parameter);
    }
    std::vector<std::uint8_t> file() const {
        std::vector<std::uint8_t> all = bytes;
        // Sample data follows all the patterns.
        all.insert(all.end(), samples.begin(), samples.end());
        return all;
    }
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> samples;
    int patterns_;
};

// One sample of an XM or XI instrument: its delta-coded data as the file
// holds it (bytes, or 16-bit words low byte first).
struct XmSample {
    std::vector<std::uint8_t> data;
    std::uint32_t loopStart = 0;
    std::uint32_t loopLength = 0;
    std::uint8_t volume = 64;
    std::int8_t finetune = 0;
    std::uint8_t type = 0; // bit 4 16-bit, bits 0..1 loop
    std::int8_t relativeNote = 0;
    std::string name = "smp";
    // A length other than the data's (a file cut short).
    std::int64_t declaredLength = -1;

    // The samples as deltas: 8-bit values of the high byte, or 16-bit words.
    static XmSample of8(const std::vector<int>& values) {
        XmSample s;
        int last = 0;
        for (int v : values) {
            // Each byte is the difference from the previous value modulo 256: values 10, 5, 7 give
            // 10, 251, 2.
            s.data.push_back(static_cast<std::uint8_t>(v - last));
            last = v;
        }
        return s;
    }
    static XmSample of16(const std::vector<int>& values) {
        XmSample s;
        s.type = 0x10;
        int last = 0;
        for (int v : values) {
            // 16-bit deltas wrap modulo 65536 and are stored low byte first: values 5 then 3 give
            // 05 00 FE FF.
            const auto d = static_cast<std::uint16_t>(v - last);
            s.data.push_back(static_cast<std::uint8_t>(d));
            s.data.push_back(static_cast<std::uint8_t>(d >> 8));
            last = v;
        }
        return s;
    }
};

inline void putLe(std::vector<std::uint8_t>& b, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline void putText(std::vector<std::uint8_t>& b, const std::string& s, std::size_t n) {
    // Always exactly n bytes: s is cut at n, and any rest is filled with zeros.
    for (std::size_t i = 0; i < n; ++i)
        b.push_back(i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0);
}

// The part XM and XI instruments share: key map, envelopes, their types,
// vibrato, fade-out and the reserved word (210 bytes).
struct InstrumentBody {
    std::vector<std::uint8_t> keyMap = std::vector<std::uint8_t>(96, 0);
    std::vector<std::pair<int, int>> volumePoints; // (x, level)
    std::vector<std::pair<int, int>> panningPoints;
    int sustainPoint = 0;
    int volumeLoopStart = 0, volumeLoopEnd = 0;
    int panningSustain = 0, panningLoopStart = 0, panningLoopEnd = 0;
    int volumeType = 0, panningType = 0;
    int vibratoType = 0, vibratoSweep = 0, vibratoDepth = 0, vibratoRate = 0;
    int fadeout = 0;
    int reserved = 0;
    static void putPoints(std::vector<std::uint8_t>& b, const std::vector<std::pair<int, int>>& points) {
        // Always twelve points of two 16-bit little-endian words each; slots past the list are
        // zeros.
        for (int p = 0; p < 12; ++p) {
            const bool has = p < static_cast<int>(points.size());
            putLe(b, has ? static_cast<std::uint32_t>(points[static_cast<std::size_t>(p)].first) : 0, 2);
            putLe(b, has ? static_cast<std::uint32_t>(points[static_cast<std::size_t>(p)].second) : 0, 2);
        }
    }
    void put(std::vector<std::uint8_t>& b) const {
        b.insert(b.end(), keyMap.begin(), keyMap.end());
        putPoints(b, volumePoints);
        putPoints(b, panningPoints);
        // Counts, sustain and loop points, types and vibrato take one byte each, so 96 + 48 + 48 +
        // 14 + 4 gives the body's 210 bytes.
        const int bytes[14] = {static_cast<int>(volumePoints.size()), static_cast<int>(panningPoints.size()),
                               sustainPoint, volumeLoopStart, volumeLoopEnd, panningSustain, panningLoopStart,
                               panningLoopEnd, volumeType, panningType, vibratoType, vibratoSweep, vibratoDepth,
                               vibratoRate};
        for (int v : bytes)
            b.push_back(static_cast<std::uint8_t>(v));
        putLe(b, static_cast<std::uint32_t>(fadeout), 2);
        putLe(b, static_cast<std::uint32_t>(reserved), 2);
    }
};

inline void putSamples(std::vector<std::uint8_t>& b, const std::vector<XmSample>& samples) {
    for (const XmSample& s : samples) {
        // Each header is 40 bytes: length, loop start, loop length, volume, finetune, type,
        // panning 0x80, relative note, a zero byte and a 22-byte name. A declaredLength of 0 or
        // more replaces the data's size in the length field.
        putLe(b, s.declaredLength >= 0 ? static_cast<std::uint32_t>(s.declaredLength) : static_cast<std::uint32_t>(s.data.size()), 4);
        putLe(b, s.loopStart, 4);
        putLe(b, s.loopLength, 4);
        b.push_back(s.volume);
        b.push_back(static_cast<std::uint8_t>(s.finetune));
        b.push_back(s.type);
        b.push_back(0x80);
        b.push_back(static_cast<std::uint8_t>(s.relativeNote));
        b.push_back(0);
        putText(b, s.name, 22);
    }
    // All the headers come first, then each sample's data in the same order.
    for (const XmSample& s : samples)
        b.insert(b.end(), s.data.begin(), s.data.end());
}

// An XI instrument file.
inline std::vector<std::uint8_t> xiFile(const std::string& name, const std::vector<XmSample>& samples,
                                        const InstrumentBody& body = {}) {
    std::vector<std::uint8_t> b;
    // The XI head: a 20-byte tag, a space, the name padded with spaces to 22 bytes, byte 0x1A, a
    // 20-byte tracker name and a version word.
    putText(b, "Extended Instrument:", 20);
    b.push_back(' ');
    std::string padded = name;
    padded.resize(22, ' ');
    putText(b, padded, 22);
    b.push_back(0x1A);
    putText(b, "made-up tracker     ", 20);
    putLe(b, 0x0102, 2);
    body.put(b);
    // Twenty zero bytes lie between the 210-byte body and the sample count.
    b.insert(b.end(), 20, 0);
    putLe(b, static_cast<std::uint32_t>(samples.size()), 2);
    putSamples(b, samples);
    return b;
}

// An XM without instruments; patterns are appended packed as given, then
// instruments.
struct XmBuilder {
    XmBuilder(int channels, int patternCount) {
        const char* head = "Extended Module: ";
        // The 17-byte tag, the 20-byte name, 0x1A and the 20-byte tracker name put the version
        // word at offset 58 and the header size at 60. The instrument count lands at 72, and the
        // 256-entry order table ends at 60 + 276 = 336.
        bytes.assign(head, head + 17);
        put("made-up xm", 20);
        bytes.push_back(0x1A);
        put("made-up tracker", 20);
        u16(0x104);
        u32(276);
        // Every pattern plays once, because the order table below maps entry e to pattern e.
        u16(static_cast<std::uint16_t>(patternCount)); // song length
        u16(0);
        u16(static_cast<std::uint16_t>(channels));
        u16(static_cast<std::uint16_t>(patternCount));
        u16(0); // instruments
        u16(1); // linear frequencies
        u16(6);
        u16(125);
        for (int e = 0; e < 256; ++e)
            bytes.push_back(static_cast<std::uint8_t>(e < patternCount ? e : 0));
    }
    void pattern(int rows, const std::vector<std::uint8_t>& packed, int declaredSize = -1) {
        // Each pattern head is 9 bytes: its own length, packing type 0, the row count and the
        // packed size.
        u32(9);
        bytes.push_back(0);
        u16(static_cast<std::uint16_t>(rows));
        // declaredSize lets the head state a size other than the data's.
        u16(static_cast<std::uint16_t>(declaredSize < 0 ? static_cast<int>(packed.size()) : declaredSize));
        bytes.insert(bytes.end(), packed.begin(), packed.end());
    }
    // An instrument after the patterns (and the ones before it); headerSize
    // 0 gives the usual sizes (263 with samples, 33 without).
    void instrument(const std::string& name, const std::vector<XmSample>& samples, const InstrumentBody& body = {},
                    std::uint32_t headerSize = 0) {
        // The instrument count at offset 72, low byte first, goes up by one for each instrument
        // added.
        const std::uint16_t count = static_cast<std::uint16_t>(bytes[72] | bytes[73] << 8);
        bytes[72] = static_cast<std::uint8_t>(count + 1);
        bytes[73] = static_cast<std::uint8_t>((count + 1) >> 8);
        // Size, name, type and sample count take 29 bytes, padded to 33. With samples, the
        // sample-header-size word and the 210-byte body bring this to 243, padded to 263.
        const std::uint32_t size = headerSize != 0 ? headerSize : samples.empty() ? 33 : 263;
        const std::size_t start = bytes.size();
        u32(size);
        put(name, 22);
        bytes.push_back(0);
        u16(static_cast<std::uint16_t>(samples.size()));
        if (!samples.empty()) {
            u32(40);
            body.put(bytes);
        }
        // Zeros fill the header up to the size it states; a headerSize smaller than what was
        // already written adds nothing.
        while (bytes.size() < start + size)
            bytes.push_back(0);
        putSamples(bytes, samples);
    }
    void put(const std::string& s, std::size_t n) { putText(bytes, s, n); }
    void u16(std::uint16_t v) {
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::uint32_t v) {
        u16(static_cast<std::uint16_t>(v));
        u16(static_cast<std::uint16_t>(v >> 16));
    }
    std::vector<std::uint8_t> bytes;
};

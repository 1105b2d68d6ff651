// Small made-up modules for the conversion tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// A 31-sample, 4-channel MOD ("M.K.") with every pattern empty.
struct ModBuilder {
    explicit ModBuilder(int patterns, int sampleBytes = 8) : patterns_(patterns) {
        bytes.assign(1084 + static_cast<std::size_t>(patterns) * 1024, 0);
        std::memcpy(bytes.data(), "made-up tune", 12);
        std::memcpy(bytes.data() + 1080, "M.K.", 4);
        bytes[950] = static_cast<std::uint8_t>(patterns);
        bytes[951] = 127;
        for (int p = 0; p < patterns; ++p)
            bytes[952 + static_cast<std::size_t>(p)] = static_cast<std::uint8_t>(p);
        sample(0, sampleBytes, 0, 64);
        for (int b = 0; b < sampleBytes; ++b)
            samples.push_back(static_cast<std::uint8_t>(b * 16));
    }
    void sample(int i, int lengthBytes, int finetune, int volume) {
        std::uint8_t* h = bytes.data() + 20 + 30 * i;
        std::memcpy(h, "sample", 6);
        h[22] = static_cast<std::uint8_t>((lengthBytes / 2) >> 8);
        h[23] = static_cast<std::uint8_t>(lengthBytes / 2);
        h[24] = static_cast<std::uint8_t>(finetune);
        h[25] = static_cast<std::uint8_t>(volume);
        h[29] = 1; // loop length one word: no loop
    }
    void order(int entry, int pattern) { bytes[952 + static_cast<std::size_t>(entry)] = static_cast<std::uint8_t>(pattern); }
    void songLength(int n) { bytes[950] = static_cast<std::uint8_t>(n); }
    void cell(int p, int row, int ch, int period, int instrument, int effect, int parameter) {
        std::uint8_t* c = bytes.data() + 1084 + p * 1024 + row * 16 + ch * 4;
        c[0] = static_cast<std::uint8_t>((instrument & 0xF0) | (period >> 8));
        c[1] = static_cast<std::uint8_t>(period);
        c[2] = static_cast<std::uint8_t>(((instrument & 0x0F) << 4) | effect);
        c[3] = static_cast<std::uint8_t>(parameter);
    }
    std::vector<std::uint8_t> file() const {
        std::vector<std::uint8_t> all = bytes;
        all.insert(all.end(), samples.begin(), samples.end());
        return all;
    }
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> samples;
    int patterns_;
};

// An XM without instruments; patterns are appended packed as given.
struct XmBuilder {
    XmBuilder(int channels, int patternCount) {
        const char* head = "Extended Module: ";
        bytes.assign(head, head + 17);
        put("made-up xm", 20);
        bytes.push_back(0x1A);
        put("made-up tracker", 20);
        u16(0x104);
        u32(276);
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
        u32(9);
        bytes.push_back(0);
        u16(static_cast<std::uint16_t>(rows));
        u16(static_cast<std::uint16_t>(declaredSize < 0 ? static_cast<int>(packed.size()) : declaredSize));
        bytes.insert(bytes.end(), packed.begin(), packed.end());
    }
    void put(const std::string& s, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            bytes.push_back(i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0);
    }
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

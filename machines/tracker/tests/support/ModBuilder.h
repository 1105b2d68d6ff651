// Builds small MOD files in memory: a header, patterns and sample data.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace fakehost {

struct ModSample {
    std::string name;
    int lengthWords = 0;
    int loopStartWords = 0;
    int loopLengthWords = 0;
    std::vector<uint8_t> data;  // empty: a repeated byte pattern of the right length
};

// Lays out the 1084-byte MOD header: the title, up to 31 sample headers of 30 bytes from offset 20
// with big-endian word lengths and loops and volume 64, song length 1 at 950, order entry 0 at 952
// set to highestPattern, and the tag M.K. at 1080.
inline std::vector<uint8_t> BuildMod(const std::vector<ModSample>& samples, int highestPattern = 0) {
    std::vector<uint8_t> f(1084, 0);
    std::memcpy(f.data(), "test module", 11);
    for (size_t k = 0; k < samples.size() && k < 31; ++k) {
        const ModSample& s = samples[k];
        uint8_t* h = f.data() + 20 + 30 * k;
        std::memcpy(h, s.name.data(), std::min<size_t>(s.name.size(), 22));
        h[22] = uint8_t(s.lengthWords >> 8), h[23] = uint8_t(s.lengthWords);
        h[25] = 64;
        h[26] = uint8_t(s.loopStartWords >> 8), h[27] = uint8_t(s.loopStartWords);
        h[28] = uint8_t(s.loopLengthWords >> 8), h[29] = uint8_t(s.loopLengthWords);
    }
    f[950] = 1;
    f[952] = uint8_t(highestPattern);
    std::memcpy(f.data() + 1080, "M.K.", 4);
    // highestPattern + 1 patterns of 1024 bytes of 0xEE follow, then the bytes of each sample in
    // order.
    f.resize(f.size() + 1024 * size_t(highestPattern + 1), 0xEE);
    for (size_t k = 0; k < samples.size(); ++k) {
        const ModSample& s = samples[k];
        size_t bytes = size_t(s.lengthWords) * 2;
        for (size_t i = 0; i < bytes; ++i)
            f.push_back(i < s.data.size() ? s.data[i] : uint8_t(k * 16 + i % 16));
    }
    return f;
}

}  // namespace fakehost

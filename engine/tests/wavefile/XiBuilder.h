// Builds XI instrument files byte by byte for the tests.
#pragma once

#include "WaveFileTestSupport.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace wavetest {

struct XiSample {
    Bytes data;               // as stored: delta-coded bytes
    uint8_t type = 0;         // bit 0 forward loop, bit 1 ping-pong, bit 4 16-bit
    uint32_t loopStart = 0;   // bytes
    uint32_t loopLength = 0;  // bytes
    int64_t length = -1;      // the length the header declares; the data's size when -1
};

inline Bytes Deltas8(const std::vector<int8_t>& values) {
    Bytes out;
    int8_t previous = 0;
    for (const int8_t v : values) {
        out.push_back(static_cast<uint8_t>(v - previous));
        previous = v;
    }
    return out;
}

inline Bytes Deltas16(const std::vector<int16_t>& values) {
    Bytes out;
    uint16_t previous = 0;
    for (const int16_t v : values) {
        Put16(out, static_cast<uint16_t>(static_cast<uint16_t>(v) - previous));
        previous = static_cast<uint16_t>(v);
    }
    return out;
}

// count: the sample count the header declares, the number of samples when not given.
inline Bytes BuildXi(const std::string& name, const std::vector<XiSample>& samples,
                     std::optional<int16_t> count = std::nullopt) {
    Bytes b(296, 0);
    std::memcpy(b.data(), "Extended Instrument: ", 21);
    std::memcpy(b.data() + 21, name.data(), std::min<size_t>(name.size(), 22));
    b[43] = 0x1A;
    // The note-to-sample map, envelopes and the rest of the header stay zero:
    // the importer does not read them.
    Put16(b, static_cast<uint16_t>(count.value_or(static_cast<int16_t>(samples.size()))));
    for (const XiSample& s : samples) {
        Put32(b, s.length >= 0 ? static_cast<uint32_t>(s.length) : static_cast<uint32_t>(s.data.size()));
        Put32(b, s.loopStart);
        Put32(b, s.loopLength);
        b.push_back(64);    // volume
        b.push_back(0);     // finetune
        b.push_back(s.type);
        b.push_back(128);   // panning
        b.push_back(0);     // relative note
        b.push_back(0);     // reserved
        const std::string sampleName = "sample";
        Bytes nameField(22, 0);
        std::memcpy(nameField.data(), sampleName.data(), sampleName.size());
        b.insert(b.end(), nameField.begin(), nameField.end());
    }
    for (const XiSample& s : samples)
        b.insert(b.end(), s.data.begin(), s.data.end());
    return b;
}

}  // namespace wavetest

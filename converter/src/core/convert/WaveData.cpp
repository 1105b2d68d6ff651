/*
 * Builds the WAVE section body in c.waveData. beginWaveData lays down a zero u16 wave count once
 * per run. beginWave appends a wave's slot and format byte and reserves its u32 byte count. The
 * add calls append little-endian 16-bit samples, and endWave fills in that count and adds one to
 * the wave count. For each wave the calls must run begin, adds, end, with nothing else appended in
 * between.
 */
#include "core/convert/WaveData.h"

namespace m2quom {

namespace {

void putU16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

} // namespace

void beginWaveData(Conversion& c) {
    if (c.waveMade)
        return;
    c.waveData.assign(2, 0);
    c.waveMade = true;
}

std::size_t beginWave(Conversion& c, int slot) {
    beginWaveData(c);
    std::vector<std::uint8_t>& b = c.waveData;
    b.push_back(static_cast<std::uint8_t>(slot));
    b.push_back(static_cast<std::uint8_t>(slot >> 8));
    b.push_back(0);
    const std::size_t entry = b.size();
    b.insert(b.end(), 4, 0);
    return entry;
}

void addWaveSample(Conversion& c, std::uint16_t sample) {
    c.waveData.push_back(static_cast<std::uint8_t>(sample));
    c.waveData.push_back(static_cast<std::uint8_t>(sample >> 8));
}

void addWaveSamples8(Conversion& c, const std::uint8_t* samples, std::size_t n) {
    std::vector<std::uint8_t>& b = c.waveData;
    const std::size_t at = b.size();
    b.resize(at + 2 * n);
    std::uint8_t* to = b.data() + at;
    for (std::size_t i = 0; i < n; ++i) {
        to[2 * i] = 0;
        to[2 * i + 1] = samples[i];
    }
}

void endWave(Conversion& c, std::size_t entry) {
    std::vector<std::uint8_t>& b = c.waveData;
    // Measures from the end of the reserved field. For example, entry 7 in a 19-byte buffer gives
    // 19 - 7 - 4 = 8 bytes.
    const std::uint32_t bytes = static_cast<std::uint32_t>(b.size() - entry - 4);
    c.ctx.memory.count(bytes);
    for (int i = 0; i < 4; ++i)
        b[entry + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bytes >> (8 * i));
    putU16(b, 0, static_cast<std::uint16_t>((b[0] | b[1] << 8) + 1));
}

} // namespace m2quom

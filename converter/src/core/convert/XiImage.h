// An instrument as the XI file a song without waves loads its wave back
// from, built in memory and written once its samples are known: for an
// XM's instruments as they are read, and for a MOD's samples.
#pragma once

#include "core/convert/ConvModel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace m2quom {

// Little-endian words and blank-padded text, as XI files hold them.
void putXiText(std::vector<std::uint8_t>& bytes, const std::string& text, std::size_t width);
void putXiU16(std::vector<std::uint8_t>& bytes, std::uint16_t value);
void putXiU32(std::vector<std::uint8_t>& bytes, std::uint32_t value);

struct XiImage {
    std::vector<std::uint8_t> head;
    std::vector<std::uint8_t> sampleHeaders;
    std::vector<std::uint8_t> data;

    // Starts the file again: its tag, the instrument's name and its maker.
    void begin(const std::string& name);
    // The instrument's body as an XM holds it (key map, envelopes, vibrato,
    // fade-out), the bytes no XI file uses, and the sample count.
    void body(const std::vector<std::uint8_t>& bytes, int samples);
};

// Writes the image as instrument `index`'s file; one that cannot be written
// is said in the log.
void write_xi_image(Conversion& conv, int index, const XiImage& image);

} // namespace m2quom

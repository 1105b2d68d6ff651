// Readers of tracker modules: MOD and XM patterns and MOD samples, and the
// header lister of S3M files. They run once per conversion pass.
#pragma once

#include "core/convert/ConvModel.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

namespace m2quom {

// The input file's bytes, held by the caller, with a read position. Past the
// end a byte reads as 255 and eof() turns on, so every count read from the
// file can be checked against remaining() before it is trusted.
class InputBytes {
public:
    explicit InputBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::size_t size() const { return bytes_.size(); }
    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return pos_ < bytes_.size() ? bytes_.size() - pos_ : 0; }
    bool eof() const { return eof_; }
    void seek(std::size_t at) {
        pos_ = at;
        eof_ = false;
    }
    // Passes over n bytes; past the end it stops there and eof() turns on.
    void skip(std::size_t n) {
        if (n > remaining()) {
            pos_ = bytes_.size();
            eof_ = true;
        } else {
            pos_ += n;
        }
    }
    // The next n bytes, passed over; nullptr (and nothing passed) when
    // fewer are left.
    const std::uint8_t* take(std::size_t n) {
        if (n > remaining())
            return nullptr;
        const std::uint8_t* at = bytes_.data() + std::min(pos_, bytes_.size());
        pos_ += n;
        return at;
    }
    std::uint8_t u8() {
        if (pos_ >= bytes_.size()) {
            eof_ = true;
            return 255;
        }
        // Bounded just above; the container's own check would be a second.
        return bytes_.data()[pos_++];
    }
    std::uint16_t u16le() { return static_cast<std::uint16_t>(u8() | (u8() << 8)); }
    std::uint16_t u16be() { return static_cast<std::uint16_t>((u8() << 8) | u8()); }
    std::uint32_t u32le() { return u16le() | (static_cast<std::uint32_t>(u16le()) << 16); }
    // Reads up to n bytes; false when fewer were there.
    // The text ends at its first 0 byte, which is looked for first so that
    // a short text takes no room of its own.
    bool text(std::size_t n, std::string& into) {
        const std::size_t have = std::min(n, remaining());
        const char* at = reinterpret_cast<const char*>(bytes_.data() + std::min(pos_, bytes_.size()));
        const void* zero = std::memchr(at, 0, have);
        into.assign(at, zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - at) : have);
        pos_ += have;
        return have == n;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
    bool eof_ = false;
};

// Packed tracker note (octave * 16 + semitone 1..12) of a module pitch read
// by `pitchMode`: 0 Amiga period, 1 or 2 note number (1-based), 3 MIDI key.
std::uint8_t pitch_to_note(int pitch, int pitchMode, int transpose);

// One pass over the module (conv.pass, conv.counting say which).
void read_module(Conversion& conv, InputBytes& in);

} // namespace m2quom

// SongOut: the bytes of one pass of the song writer, counted, and stored when
// there is room for them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace m2quom {

// One pass of the writer: counts always, stores only when writing. The
// writing pass stores into room the counting pass measured; a byte past that
// room is counted but not stored, so a miscount still shows as a difference
// between the two positions.
class SongOut {
public:
    SongOut() = default;
    SongOut(std::uint8_t* room, std::size_t size) : at_(room), end_(room + size) {}

    void u8(std::uint8_t v) {
        if (at_ != end_)
            *at_++ = v;
        ++position;
    }
    void u16(std::uint16_t v) {
        const std::uint8_t b[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
        block(b, sizeof b);
    }
    void u32(std::uint32_t v) {
        const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                   static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
        block(b, sizeof b);
    }
    void f32(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        u32(bits);
    }
    // Without terminator.
    void text(const std::string& s) { block(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()); }
    // With terminator.
    void name(const std::string& s) {
        text(s);
        u8(0);
    }
    void block(const std::uint8_t* data, std::size_t size) {
        const std::size_t n = std::min(size, room());
        if (n > 0) {
            std::memcpy(at_, data, n);
            at_ += n;
        }
        position += size;
    }
    // `times` copies of `unit`.
    void repeat(const std::vector<std::uint8_t>& unit, std::size_t times) {
        const std::size_t size = times * unit.size();
        const std::size_t n = std::min(size, room());
        if (n > 0) {
            std::uint8_t* to = at_;
            std::memcpy(to, unit.data(), std::min(unit.size(), n));
            // Doubling copies: a few calls however many rows.
            for (std::size_t have = unit.size(); have < n; have *= 2)
                std::memcpy(to + have, to, std::min(have, n - have));
            at_ += n;
        }
        position += size;
    }

    std::size_t position = 0;

private:
    std::size_t room() const { return static_cast<std::size_t>(end_ - at_); }

    std::uint8_t* at_ = nullptr;
    std::uint8_t* end_ = nullptr;
};

} // namespace m2quom

// Small made-up standard MIDI files for the tests: each event's bytes are
// written as given, so a test can leave status bytes out (running status).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

struct SmfTrack {
    std::vector<std::uint8_t> bytes;

    // Writes v as a MIDI variable-length number: seven bits per byte, most significant group
    // first, with 0x80 on every byte but the last. 200 gives groups 0x48, 0x01 and the bytes 0x81
    // 0x48; 0 gives the single byte 0x00.
    void number(std::uint32_t v) {
        // Five groups of seven bits cover any 32-bit value.
        std::uint8_t groups[5];
        int n = 0;
        do {
            groups[n++] = static_cast<std::uint8_t>(v & 0x7F);
            v >>= 7;
        } while (v != 0);
        while (n-- > 0)
            bytes.push_back(static_cast<std::uint8_t>(groups[n] | (n > 0 ? 0x80 : 0)));
    }
    SmfTrack& event(std::uint32_t delta, std::initializer_list<std::uint8_t> data) {
        number(delta);
        bytes.insert(bytes.end(), data);
        return *this;
    }
    // Bytes as they are, without a delta time.
    SmfTrack& raw(std::initializer_list<std::uint8_t> data) {
        bytes.insert(bytes.end(), data);
        return *this;
    }
    // Note-on is status 0x90 plus the channel; channel must be 0..15 since it is not masked.
    SmfTrack& on(std::uint32_t delta, int channel, int key, int velocity = 100) {
        return event(delta, {static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(key),
                             static_cast<std::uint8_t>(velocity)});
    }
    SmfTrack& off(std::uint32_t delta, int channel, int key) {
        // Note-off, with a release velocity of 0x40.
        return event(delta, {static_cast<std::uint8_t>(0x80 | channel), static_cast<std::uint8_t>(key), 0x40});
    }
    SmfTrack& program(std::uint32_t delta, int channel, int program) {
        return event(delta, {static_cast<std::uint8_t>(0xC0 | channel), static_cast<std::uint8_t>(program)});
    }
    SmfTrack& tempo(std::uint32_t delta, std::uint32_t microseconds) {
        // The Set Tempo meta event holds microseconds per quarter note in three bytes, high byte
        // first; 500000 is written 07 A1 20.
        return event(delta, {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(microseconds >> 16),
                             static_cast<std::uint8_t>(microseconds >> 8), static_cast<std::uint8_t>(microseconds)});
    }
    SmfTrack& name(std::uint32_t delta, const std::string& text) {
        number(delta);
        bytes.push_back(0xFF);
        bytes.push_back(0x03);
        // In the Track Name meta event, the text's length is itself a variable-length number.
        number(static_cast<std::uint32_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    // The End of Track meta event.
    SmfTrack& end(std::uint32_t delta = 0) { return event(delta, {0xFF, 0x2F, 0x00}); }
};

inline void putBe(std::vector<std::uint8_t>& b, std::uint32_t v, int bytes) {
    // Big-endian: 6 in four bytes is 00 00 00 06.
    for (int i = bytes - 1; i >= 0; --i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A file of the tracks in order; `announced` track count when not -1.
inline std::vector<std::uint8_t> smfFile(int format, int division, const std::vector<SmfTrack>& tracks,
                                         int announced = -1) {
    std::vector<std::uint8_t> b = {'M', 'T', 'h', 'd'};
    putBe(b, 6, 4);
    putBe(b, static_cast<std::uint32_t>(format), 2);
    // announced lets a test claim more or fewer tracks than the chunks that follow.
    putBe(b, static_cast<std::uint32_t>(announced >= 0 ? announced : static_cast<int>(tracks.size())), 2);
    putBe(b, static_cast<std::uint32_t>(division), 2);
    for (const SmfTrack& t : tracks) {
        b.insert(b.end(), {'M', 'T', 'r', 'k'});
        // Each chunk's length counts only its event bytes, not the 8-byte chunk head.
        putBe(b, static_cast<std::uint32_t>(t.bytes.size()), 4);
        b.insert(b.end(), t.bytes.begin(), t.bytes.end());
    }
    return b;
}

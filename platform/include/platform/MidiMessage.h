// Short MIDI messages packed into one word: status | data1 << 8 | data2 << 16.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

inline constexpr std::uint32_t PackMidiMessage(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
    return std::uint32_t{status} | std::uint32_t{data1} << 8 | std::uint32_t{data2} << 16;
}

// The length of the short message a status byte starts: 2 for program
// change, channel pressure, time code and song select; 1 for tune request
// and real-time bytes; 3 for the rest. 0 when the byte cannot start a short
// message (a data byte, or the start and end of system exclusive).
std::size_t ShortMidiMessageLength(std::uint8_t status);

// The bytes of a packed message, its length by its status; 0 when it is not
// a short message or a data byte has its top bit set.
std::size_t UnpackMidiMessage(std::uint32_t packed, std::uint8_t (&bytes)[3]);

}  // namespace platform

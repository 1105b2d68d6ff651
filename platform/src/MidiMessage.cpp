/*
 * Works out how many bytes a short MIDI message takes from its status byte, and unpacks one packed
 * into a 32-bit word with the status in its lowest byte.
 */
#include <platform/MidiMessage.h>

namespace platform {

std::size_t ShortMidiMessageLength(std::uint8_t status) {
    // Data bytes and the start or end of system exclusive are not short messages, so they give
    // length 0.
    if (status < 0x80 || status == 0xF0 || status == 0xF7) return 0;
    if (status >= 0xF8 || status == 0xF6) return 1;
    std::uint8_t kind = status & 0xF0;
    if (kind == 0xC0 || kind == 0xD0 || status == 0xF1 || status == 0xF3) return 2;
    if (status == 0xF4 || status == 0xF5) return 0;  // undefined system common bytes
    return 3;
}

std::size_t UnpackMidiMessage(std::uint32_t packed, std::uint8_t (&bytes)[3]) {
    bytes[0] = static_cast<std::uint8_t>(packed);
    bytes[1] = static_cast<std::uint8_t>(packed >> 8);
    bytes[2] = static_cast<std::uint8_t>(packed >> 16);
    std::size_t length = ShortMidiMessageLength(bytes[0]);
    for (std::size_t i = 1; i < length; ++i)
        if (bytes[i] & 0x80) return 0;  // would read as a status byte at the other end
    return length;
}

}  // namespace platform

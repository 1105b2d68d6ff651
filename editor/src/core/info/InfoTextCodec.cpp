/*
 * Converts info text between its stored form and UTF-8. The stored form has one byte per character
 * (code points 0..0xFF), CR LF line ends and an optional zero byte ending it; the UTF-8 form uses
 * LF line ends. Characters above 0xFF have no stored form and become '?', and FitsLatin1 tells
 * ahead of time whether that would happen.
 */
#include "core/info/InfoTextCodec.h"

#include <cstdint>

namespace {

void AppendUtf8(std::string& out, uint8_t byte)
{
    if (byte < 0x80) {
        out.push_back(static_cast<char>(byte));
        return;
    }
    // Bytes 0x80..0xFF take two UTF-8 bytes: 0xE9 becomes 0xC3 0xA9.
    out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
    out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
}

// The next character of UTF-8 text at i (moved past it); -1 for a byte
// that does not start a well-formed sequence (one byte is skipped).
long NextCodePoint(std::string_view text, size_t& i)
{
    const auto lead = static_cast<uint8_t>(text[i++]);
    if (lead < 0x80)
        return lead;
    // The lead byte gives the number of continuation bytes; lead bytes 0xC0, 0xC1, 0xF5 and above,
    // and stray continuation bytes, are refused.
    const int more = lead >= 0xF0 && lead <= 0xF4   ? 3
                     : lead >= 0xE0 && lead < 0xF0 ? 2
                     : lead >= 0xC2 && lead < 0xE0 ? 1
                                                   : -1;
    if (more < 0)
        return -1;
    // 0x3F >> more keeps the lead's payload bits: 5 for two bytes, 4 for three, 3 for four.
    long code = lead & (0x3F >> more);
    for (int k = 0; k < more; ++k) {
        // On a short or broken sequence, i is left past the lead and every good continuation byte
        // read so far.
        if (i >= text.size() || (static_cast<uint8_t>(text[i]) & 0xC0) != 0x80)
            return -1;
        code = (code << 6) | (static_cast<uint8_t>(text[i++]) & 0x3F);
    }
    return code;
}

}  // namespace

std::string InfoTextToUtf8(std::string_view stored)
{
    std::string out;
    out.reserve(stored.size());
    for (size_t i = 0; i < stored.size(); ++i) {
        const auto byte = static_cast<uint8_t>(stored[i]);
        if (byte == 0)
            break;
        // A lone CR, or a CR LF pair, becomes one LF.
        if (byte == '\r') {
            out.push_back('\n');
            if (i + 1 < stored.size() && stored[i + 1] == '\n')
                ++i;
            continue;
        }
        AppendUtf8(out, byte);
    }
    return out;
}

std::string InfoTextFromUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size();) {
        const long code = NextCodePoint(text, i);
        // CR, LF and CR LF are each stored as one CR LF pair.
        if (code == '\r' || code == '\n') {
            if (code == '\r' && i < text.size() && text[i] == '\n')
                ++i;
            out += "\r\n";
        } else {
            // Malformed sequences (-1) also become '?'.
            out.push_back(code >= 0 && code <= 0xFF ? static_cast<char>(code) : '?');
        }
    }
    return out;
}

bool FitsLatin1(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        const long code = NextCodePoint(text, i);
        if (code < 0 || code > 0xFF)
            return false;
    }
    return true;
}

/*
 * Converts INI names and INI values to and from an escaped form. Names must be valid UTF-8:
 * letters, digits, '_', '-' and '.' stay, '/' becomes a backslash, and every other code point
 * becomes %XX, %UXXXX or a UTF-16 surrogate pair of %UXXXX escapes. Unescaping a name reverses
 * this and rejects anything that is not valid UTF-8 afterwards. Values get C-style backslash
 * escapes, and double quotes when they hold ';', ',' or '=' or start or end with a space;
 * unescaping a value reads \x and octal escapes of any number of digits.
 */
#include <platform/IniEscaping.h>

#include <cstdint>
#include <vector>

namespace platform {
namespace {

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Only called after IsHexDigit accepted c, so anything that is neither a decimal digit nor a
// lowercase a–f is an uppercase A–F.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// Writes cp as one to four UTF-8 bytes chosen by its range, without a check of its own; 0xE9 gives
// C3 A9, and 0x20AC gives E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes UTF-8 into code points; false on any malformed sequence.
bool DecodeUtf8(std::string_view text, std::vector<std::uint32_t>& out) {
    for (std::size_t i = 0; i < text.size();) {
        auto b = static_cast<unsigned char>(text[i]);
        int extra;
        std::uint32_t cp;
        if (b < 0x80) { extra = 0; cp = b; }
        else if ((b & 0xE0) == 0xC0) { extra = 1; cp = b & 0x1F; }
        else if ((b & 0xF0) == 0xE0) { extra = 2; cp = b & 0x0F; }
        else if ((b & 0xF8) == 0xF0) { extra = 3; cp = b & 0x07; }
        else return false;
        // Every continuation byte the lead byte announces must lie inside text, so a sequence cut
        // short at the end fails instead of being read past it.
        if (i + extra >= text.size()) return false;
        for (int k = 1; k <= extra; ++k) {
            auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Smallest code point each length may carry: an overlong C0 80 decodes to 0, below 0x80,
        // and fails, as do values above U+10FFFF and UTF-16 surrogates.
        static constexpr std::uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        // Appends to out without clearing it.
        out.push_back(cp);
        i += extra + 1;
    }
    return true;
}

// Writes exactly digits hex digits of value, most significant first; bits above them are ignored.
void AppendHex(std::string& out, std::uint32_t value, int digits, bool upper) {
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += set[(value >> shift) & 0xF];
}

// Fewest hex digits that show value, at least one: 0 gives 1, 0x1B gives 2.
int HexDigitsNeeded(std::uint32_t value) {
    int n = 1;
    while (value >> (4 * n)) ++n;
    return n;
}

}  // namespace

// Null when name is not valid UTF-8. '%' and '\' are outside the kept set, so they become %25 and
// %5C and cannot be read back as an escape or a slash.
std::optional<std::string> EscapeIniName(std::string_view name) {
    std::vector<std::uint32_t> cps;
    if (!DecodeUtf8(name, cps)) return std::nullopt;
    std::string out;
    for (std::uint32_t cp : cps) {
        if ((cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9') ||
            cp == '_' || cp == '-' || cp == '.') {
            out += static_cast<char>(cp);
        } else if (cp == '/') {
            out += '\\';
        } else if (cp <= 0xFF) {
            out += '%';
            AppendHex(out, cp, 2, true);
        } else if (cp <= 0xFFFF) {
            out += "%U";
            AppendHex(out, cp, 4, true);
        } else {  // a surrogate pair, as UTF-16 has it
            // For U+1F600, v is 0xF600, and the output is %UD83D%UDE00.
            std::uint32_t v = cp - 0x10000;
            out += "%U";
            AppendHex(out, 0xD800 + (v >> 10), 4, true);
            out += "%U";
            AppendHex(out, 0xDC00 + (v & 0x3FF), 4, true);
        }
    }
    return out;
}

// Null on a lone or unpaired surrogate escape, or when the result is not valid UTF-8.
std::optional<std::string> UnescapeIniName(std::string_view escaped) {
    std::string out;
    std::uint32_t pendingHigh = 0;  // a high surrogate waiting for its low half
    // True when no high surrogate waits; any character other than its low half then rejects the
    // whole name rather than dropping the high half.
    auto flushHigh = [&pendingHigh]() { return pendingHigh == 0; };
    for (std::size_t i = 0; i < escaped.size();) {
        char c = escaped[i];
        if (c == '%') {
            std::size_t first = i + 1;
            int digits = 2;
            if (first < escaped.size() && escaped[first] == 'U') {
                ++first;
                digits = 4;
            }
            // A '%' needs its full count of hex digits: "%4" at the end or "%Uzz" leaves ok false,
            // and the '%' is copied as it stands.
            bool ok = first + digits <= escaped.size();
            std::uint32_t cp = 0;
            for (int k = 0; ok && k < digits; ++k) {
                if (!IsHexDigit(escaped[first + k])) ok = false;
                else cp = cp * 16 + HexValue(escaped[first + k]);
            }
            if (ok) {
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (!flushHigh()) return std::nullopt;
                    pendingHigh = cp;
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    if (pendingHigh == 0) return std::nullopt;
                    // Recombines the pair: %UD83D%UDE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                    // 0x1F600.
                    AppendUtf8(out, 0x10000 + ((pendingHigh - 0xD800) << 10) + (cp - 0xDC00));
                    pendingHigh = 0;
                } else {
                    if (!flushHigh()) return std::nullopt;
                    // Values 0x80–0xFF are code points, so %E9 becomes the two UTF-8 bytes C3 A9,
                    // not the single byte E9.
                    AppendUtf8(out, cp);
                }
                i = first + digits;
                continue;
            }
            // Not an escape after all: the '%' stands for itself.
        }
        if (!flushHigh()) return std::nullopt;
        // The backslash that stood for '/' turns back into one.
        out += (c == '\\') ? '/' : c;
        ++i;
    }
    if (!flushHigh()) return std::nullopt;
    std::vector<std::uint32_t> check;
    // Characters copied as they stand may form invalid UTF-8, so the whole result is decoded once
    // more as a check.
    if (!DecodeUtf8(out, check)) return std::nullopt;
    return out;
}

// Never fails. Bytes from 0x20 up, apart from '"' and '\', pass through unchanged.
std::string EscapeIniValue(std::string_view value) {
    std::string out;
    bool needsQuotes = false;
    bool escapeNextIfHexDigit = false;  // "\x1" followed by "2" would read as \x12
    for (char c : value) {
        auto ch = static_cast<unsigned char>(c);
        if (c == ';' || c == ',' || c == '=') needsQuotes = true;
        // The unescaper reads every hex digit after \x and every octal digit after \0, so a
        // literal hex digit right after such an escape is itself written as \x: bytes 0x01 then
        // '2' give \x1\x32. The flag stays set, so each digit of a run is escaped.
        if (escapeNextIfHexDigit && IsHexDigit(c)) {
            out += "\\x";
            AppendHex(out, ch, HexDigitsNeeded(ch), false);
            continue;
        }
        escapeNextIfHexDigit = false;
        switch (c) {
        case '\0': out += "\\0"; escapeNextIfHexDigit = true; break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        case '"':
        case '\\':
            out += '\\';
            out += c;
            break;
        default:
            // Other control bytes get the shortest \x form, one or two digits: 0x1B gives \x1b.
            if (ch <= 0x1F) {
                out += "\\x";
                AppendHex(out, ch, HexDigitsNeeded(ch), false);
                escapeNextIfHexDigit = true;
            } else {
                out += c;
            }
        }
    }
    // Quotes keep separators and edge spaces inside the value; the unescaper drops every unescaped
    // '"'.
    if (needsQuotes || (!out.empty() && (out.front() == ' ' || out.back() == ' ')))
        return '"' + out + '"';
    return out;
}

// Never fails: a lone trailing backslash and a \x with no digits add nothing, and an unknown
// escape keeps its character.
std::string UnescapeIniValue(std::string_view raw) {
    std::string out;
    for (std::size_t i = 0; i < raw.size();) {
        char c = raw[i++];
        if (c == '"') continue;  // quotes only group; they are not part of the value
        if (c != '\\') {
            out += c;
            continue;
        }
        if (i == raw.size()) break;
        char e = raw[i++];
        switch (e) {
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'v': out += '\v'; break;
        case 'x': {
            std::uint32_t cp = 0;
            bool any = false;
            while (i < raw.size() && IsHexDigit(raw[i])) {
                // Past the last code point the digits still belong to the escape.
                if (cp <= 0x10FFFF) cp = cp * 16 + HexValue(raw[i]);
                any = true;
                ++i;
            }
            if (!any) break;
            // Values past U+10FFFF or in the surrogate range become U+FFFD; the cap above keeps cp
            // from wrapping while the extra digits are consumed.
            if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
            AppendUtf8(out, cp);
            break;
        }
        default:
            // Octal escapes take every following octal digit: \101 gives 'A', and \0 gives a NUL
            // byte.
            if (e >= '0' && e <= '7') {
                std::uint32_t cp = e - '0';
                while (i < raw.size() && raw[i] >= '0' && raw[i] <= '7') {
                    if (cp <= 0x10FFFF) cp = cp * 8 + (raw[i] - '0');
                    ++i;
                }
                if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
                AppendUtf8(out, cp);
            } else {
                out += e;  // \" \' \? \\ and anything unknown: the character itself
            }
        }
    }
    return out;
}

}  // namespace platform

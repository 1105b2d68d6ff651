// The settings file in memory: sections of keys, each value kept exactly as
// the file has it after '=' (escaped), so values this program never touches
// are written back byte for byte.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace platform {

// Bounds on what is read from a settings file; anything larger is ignored.
inline constexpr std::size_t MaxSettingsFileBytes = 1 << 20;   // the whole file
inline constexpr std::size_t MaxIniLineBytes = 64 * 1024;      // one line
inline constexpr std::size_t MaxSettingsNameBytes = 256;       // section or key, unescaped
inline constexpr std::size_t MaxSettingsValueBytes = 4096;     // value, unescaped
// A value escaped grows at most fourfold, plus its quotes.
inline constexpr std::size_t MaxRawValueBytes = 4 * MaxSettingsValueBytes + 2;

struct IniDocument {
    // Section name (unescaped; "" is the file's [General] section) ->
    // key (unescaped) -> raw value text.
    std::map<std::string, std::map<std::string, std::string>> sections;

    bool operator==(const IniDocument&) const = default;
};

// Reads INI text. Lines that cannot be read (no '=', a NUL byte, names or
// values over the bounds, bad escapes in names, keys under a broken section
// header) are skipped; a key given twice keeps its last value.
IniDocument ParseIni(std::string_view text);

// Writes the document as QSettings would: one [section] per non-empty
// section, "key=value" lines, a blank line between sections.
std::string FormatIni(const IniDocument& document);

}  // namespace platform

// Escaping of names and values in the settings file, in the form Qt's
// QSettings writes for its INI format, so that the editor may read and write
// the same file through either.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Section and key names: letters, digits, '_', '-' and '.' stay; '/' becomes
// '\'; any other character becomes %XX (code point up to 0xFF) or %UXXXX.
// The name must be valid UTF-8; nullopt otherwise.
std::optional<std::string> EscapeIniName(std::string_view name);
// The reverse; nullopt when the result is not valid UTF-8.
std::optional<std::string> UnescapeIniName(std::string_view escaped);

// A value as it stands after '=': control characters, '"' and '\' escaped,
// the whole value quoted when it holds ';', ',' or '=' or begins or ends with
// a space. Bytes from 0x80 up are written as they are (UTF-8).
std::string EscapeIniValue(std::string_view value);
// The reverse: quotes removed, escapes decoded (\x.. and octal escapes give
// a code point, written as UTF-8).
std::string UnescapeIniValue(std::string_view raw);

}  // namespace platform

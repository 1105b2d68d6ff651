/*
 * Reads and writes the INI text of the settings. ParseIni walks the lines, tracks the current
 * section and stores each key's raw, still-escaped value text, skipping whatever it cannot read.
 * FormatIni writes the sections back with their names escaped again.
 */
#include <platform/IniDocument.h>
#include <platform/IniEscaping.h>

#include <optional>

namespace platform {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Case is folded for ASCII only: bytes outside A-Z, including UTF-8, must match exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// "[General]" is the file's top level; a section really named General is
// written "[%General]".
std::optional<std::string> SectionFromHeader(std::string_view header) {
    if (EqualsIgnoringCase(header, "general")) return std::string();
    // "%General" (8 bytes) names a section called General in the case written. Any other name is
    // unescaped and must be nonempty and within MaxSettingsNameBytes; otherwise the header is
    // unreadable (nullopt).
    if (header.size() == 8 && header[0] == '%' && EqualsIgnoringCase(header.substr(1), "general"))
        return std::string(header.substr(1));
    auto name = UnescapeIniName(header);
    if (!name || name->empty() || name->size() > MaxSettingsNameBytes) return std::nullopt;
    return name;
}

// The value text after '=': up to a ';' outside quotes (a comment), without
// the blanks around it.
std::string_view RawValue(std::string_view rest) {
    while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
    bool inQuotes = false;
    std::size_t end = 0;
    while (end < rest.size()) {
        char c = rest[end];
        // A backslash escapes the next byte, so an escaped quote or ';' neither toggles quoting
        // nor ends the value; a trailing backslash steps past the end, which the clamp below
        // undoes.
        if (c == '\\') {
            end += 2;
            continue;
        }
        if (c == '"') inQuotes = !inQuotes;
        else if (c == ';' && !inQuotes) break;
        ++end;
    }
    if (end > rest.size()) end = rest.size();
    return TrimBlanks(rest.substr(0, end));
}

}  // namespace

IniDocument ParseIni(std::string_view text) {
    IniDocument document;
    // The text starts at the top level (empty name); nullopt means the lines are under an
    // unreadable header, and they are dropped.
    std::optional<std::string> section = std::string();
    std::size_t pos = 0;
    while (pos < text.size()) {
        // Either \r or \n ends a line, so a \r\n pair leaves an empty line between them, which is
        // skipped.
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // Lines over MaxIniLineBytes or holding a NUL byte are dropped whole; the length is
        // checked before trimming.
        if (line.size() > MaxIniLineBytes || line.find('\0') != std::string_view::npos) continue;
        line = TrimBlanks(line);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            std::size_t close = line.find(']');
            // A broken header: its keys must not land in the section before it.
            section = close == std::string_view::npos
                          ? std::nullopt
                          : SectionFromHeader(TrimBlanks(line.substr(1, close - 1)));
            continue;
        }
        if (!section) continue;
        std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        auto key = UnescapeIniName(TrimBlanks(line.substr(0, equals)));
        if (!key || key->empty() || key->size() > MaxSettingsNameBytes) continue;
        std::string_view raw = RawValue(line.substr(equals + 1));
        // The value is unescaped only to check its length, and the raw text is what gets stored; a
        // key repeated later in the same section replaces the earlier one.
        if (raw.size() > MaxRawValueBytes || UnescapeIniValue(raw).size() > MaxSettingsValueBytes) continue;
        document.sections[*section][*key] = std::string(raw);
    }
    return document;
}

std::string FormatIni(const IniDocument& document) {
    std::string out;
    for (const auto& [section, keys] : document.sections) {
        // A section with no keys is left out, so removing its last key drops its header.
        if (keys.empty()) continue;
        std::string header;
        if (section.empty()) {
            header = "General";
        } else {
            header = EscapeIniName(section).value_or(std::string());
            if (header.empty()) continue;  // never stored: names are checked on the way in
            // A section whose escaped name reads as general in any case gets a '%', so that it is
            // not read back as the top level.
            if (EqualsIgnoringCase(header, "general")) header = '%' + header;
        }
        if (!out.empty()) out += '\n';
        out += '[' + header + "]\n";
        for (const auto& [key, raw] : keys) {
            auto name = EscapeIniName(key);
            if (!name || name->empty()) continue;
            out += *name + '=' + raw + '\n';
        }
    }
    return out;
}

}  // namespace platform

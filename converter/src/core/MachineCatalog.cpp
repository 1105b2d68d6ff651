/*
 * Reads the machine catalogue text into entries, one per line that begins with a quote. The text
 * is split into lines, every version line is checked first, then the lines are walked once: a
 * quoted line starts a new entry, and the ':' lines after it belong to it only when it is a
 * generator, the first being its attribute count line when a count was given and the rest its
 * default bytes. A damaged machine line ends the run through the log; damaged default bytes are
 * only logged. Lookups go by library name, case ignored, or by fixed index.
 */
#include "core/MachineCatalog.h"

#include "core/RunLog.h"
#include "core/TextScan.h"

#include <fstream>
#include <sstream>

namespace m2quom {

namespace {

// One trailing '\r' is removed per line; a final '\n' adds no empty line, but blank lines inside
// stay, so line numbers count every line.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text = text.substr(end + 1);
    }
    return lines;
}

std::string versionOf(std::string_view line) {
    // Only called for lines that begin with "version=", so the substr(8) is in range.
    TextScan scan(line.substr(8)); // after "version="
    return scan.readWord(std::string::npos).value_or(std::string());
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool inRange(int value, int low, int high) { return value >= low && value <= high; }

void parseMachineLine(std::string_view line, int lineNumber, MachineCatalogEntry& entry, RunLog& log) {
    // The line begins with '"' (parse checks it), so the closing quote is looked for from index 1.
    const auto close = line.find('"', 1);
    if (close == std::string_view::npos)
        log.fatal("machines.ini: no closing quote in line " + std::to_string(lineNumber));
    entry.libraryName = std::string(line.substr(1, close - 1));

    // Example: "lib" 1 4 5 1 2 3 16 0 Short gives type 1, 4 global and 5 track bytes, note 1, wave
    // 2, volume 3, 16 tracks, no attribute count, short name Short, and two default sets of 9 zero
    // bytes.
    TextScan scan(line.substr(close + 1));
    const auto type = scan.readInt();
    const auto global = scan.readInt();
    const auto track = scan.readInt();
    // The row sizes are bounded before they are used to size the default vectors.
    if (!type || !global || !track || !inRange(*type, 0, 2) || !inRange(*global, 0, kMaxCatalogRowBytes) ||
        !inRange(*track, 0, kMaxCatalogRowBytes))
        log.fatal("machines.ini: bad numbers for " + entry.libraryName);
    entry.type = *type;
    entry.globalBytes = *global;
    entry.trackBytes = *track;
    // Masters and effects stop after three numbers; their default vectors stay empty.
    if (entry.type != 1)
        return;

    int numbers[5];
    for (int& n : numbers) {
        const auto v = scan.readInt();
        if (!v)
            log.fatal("machines.ini: bad numbers for " + entry.libraryName);
        n = *v;
    }
    entry.notePosition = numbers[0];
    entry.wavePosition = numbers[1];
    entry.volumePosition = numbers[2];
    entry.maxTracks = numbers[3];
    entry.attributeCount = numbers[4];
    // Later steps index track rows with these and size patterns by them.
    const int rowEnd = entry.trackBytes;
    if (!inRange(entry.notePosition, 1, rowEnd) || !inRange(entry.wavePosition, 1, rowEnd) ||
        !inRange(entry.volumePosition, 1, rowEnd) || !inRange(entry.maxTracks, 1, 65535) ||
        !inRange(entry.attributeCount, 0, 65535))
        log.fatal("machines.ini: bad numbers for " + entry.libraryName);
    // A missing short name leaves it empty.
    entry.shortName = scan.readWord(19).value_or(std::string());
    entry.attributeCountRead = 0;
    // Both sets are sized and zeroed here, so parseDefaultBytes can write by index and any byte it
    // never reaches stays 0.
    const auto rowBytes = static_cast<std::size_t>(entry.globalBytes + entry.trackBytes);
    entry.firstDefaults.assign(rowBytes, 0);
    entry.secondDefaults.assign(rowBytes, 0);
}

// Four groups of hexadecimal bytes separated by ":": the first set's global
// and track bytes, then the second set's.
void parseDefaultBytes(std::string_view text, MachineCatalogEntry& entry, RunLog& log) {
    const std::size_t groupSize[4] = {static_cast<std::size_t>(entry.globalBytes),
                                      static_cast<std::size_t>(entry.trackBytes),
                                      static_cast<std::size_t>(entry.globalBytes),
                                      static_cast<std::size_t>(entry.trackBytes)};
    std::size_t pos = 0;
    for (int group = 0; group < 4; ++group) {
        std::vector<std::uint8_t>& set = group < 2 ? entry.firstDefaults : entry.secondDefaults;
        // Groups 0 and 2 fill from index 0, groups 1 and 3 after the global bytes: with 4 global
        // and 5 track bytes, group 1 fills indices 4 to 8 of the first set.
        const std::size_t base = group % 2 == 0 ? 0 : static_cast<std::size_t>(entry.globalBytes);
        std::size_t count = 0;
        while (count < groupSize[group]) {
            while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
                ++pos;
            // Running out of text or meeting ':' before a group is full logs the group and count
            // and stops; bytes already written stay.
            if (pos >= text.size() || text[pos] == ':') {
                log.printf(" Why(%d, %d)?", group, static_cast<int>(count));
                return;
            }
            if (hexDigit(text[pos]) < 0) {
                // Not a number where one is due: pass over it, as after a full group.
                log.printf(" !(%d, %d, %d)?", static_cast<unsigned char>(text[pos]), group, 0);
                ++pos;
                continue;
            }
            unsigned value = 0;
            while (pos < text.size() && hexDigit(text[pos]) >= 0)
                value = (value * 16 + static_cast<unsigned>(hexDigit(text[pos++]))) & 0xFF;
            set[base + count++] = static_cast<std::uint8_t>(value);
        }
        // After the fourth group the rest of the text is not looked at.
        if (group == 3)
            return;
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
            ++pos;
        if (pos < text.size()) {
            // One separator character is passed over whatever it is; anything but ':' is also
            // logged.
            if (text[pos] != ':')
                log.printf(" !(%d, %d, %d)?", static_cast<unsigned char>(text[pos]), group + 1, 0);
            ++pos;
        }
    }
}

} // namespace

void MachineCatalog::clear() {
    entries_.clear();
    version_.clear();
}

void MachineCatalog::parse(std::string_view text, RunLog& log) {
    // Clearing first means a second parse never adds to the last one's entries.
    clear();
    const std::vector<std::string_view> lines = splitLines(text);

    // The version is checked before any entry is read.
    for (std::string_view line : lines)
        if (line.substr(0, 8) == "version=" && versionOf(line) != "2.5")
            log.fatal("\nWrong machines.ini version!!");

    // Whether the generator above has had its attribute count line.
    bool countLineSeen = false;
    int lineNumber = 0;
    for (std::string_view line : lines) {
        ++lineNumber;
        // version_ ends as the last version line; each was already checked to read "2.5".
        if (line.substr(0, 8) == "version=") {
            version_ = versionOf(line);
        } else if (!line.empty() && line.front() == '"') {
            MachineCatalogEntry entry;
            parseMachineLine(line, lineNumber, entry, log);
            entries_.push_back(std::move(entry));
            countLineSeen = false;
        } else if (!line.empty() && line.front() == ':') {
            // ':' lines before any entry or after a master or effect are ignored.
            if (entries_.empty() || entries_.back().type != 1)
                continue;
            MachineCatalogEntry& entry = entries_.back();
            // Only the first ':' line after a generator with a nonzero count is its count line;
            // with a count of 0 every ':' line is default bytes.
            if (entry.attributeCount != 0 && !countLineSeen) {
                countLineSeen = true;
                TextScan scan(line.substr(1));
                entry.attributeCountRead = scan.readInt().value_or(0);
                if (entry.attributeCountRead != entry.attributeCount) {
                    log.force = 1;
                    log.printf("\nWarning: numbers of attributes don't match!");
                }
            } else {
                parseDefaultBytes(line.substr(1), entry, log);
            }
        }
    }
    log.force = 1;
    log.printf("\nmachines.ini: version: %s, %d machines\n", version_.c_str(), static_cast<int>(entries_.size()));
}

bool MachineCatalog::load(const std::filesystem::path& file, RunLog& log) {
    // Cleared before opening, so a missing file leaves an empty catalogue; an opened file answers
    // true whatever it held.
    clear();
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    parse(text.str(), log);
    return true;
}

int MachineCatalog::find(std::string_view libraryName) const {
    // Only ASCII letters fold, and with duplicate names the first entry wins.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const std::string& name = entries_[i].libraryName;
        if (name.size() != libraryName.size())
            continue;
        bool same = true;
        for (std::size_t k = 0; k < name.size() && same; ++k)
            same = lower(name[k]) == lower(libraryName[k]);
        if (same)
            return static_cast<int>(i);
    }
    return -1;
}

const MachineCatalogEntry& MachineCatalog::require(int index, RunLog& log) const {
    // Negative indexes are caught too, e.g. a -1 from find.
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size())
        log.fatal("machines.ini missing or incomplete (need entry " + std::to_string(index) + ")");
    return entries_[static_cast<std::size_t>(index)];
}

} // namespace m2quom

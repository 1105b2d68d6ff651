// The machine catalogue machines.ini: what the converter knows of each
// machine (row sizes, where a generator's note, wave and volume bytes lie,
// its default rows, its library name) without loading any machine.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace m2quom {

class RunLog;

struct MachineCatalogEntry {
    std::string libraryName;
    int type = 0;            // 0 master, 1 generator, 2 effect
    int globalBytes = 0;
    int trackBytes = 0;
    // Generators only; positions count from 1 within a track row.
    int notePosition = 0;
    int wavePosition = 0;
    int volumePosition = 0;
    int maxTracks = 0;
    int attributeCount = 0;     // 0 = not given
    int attributeCountRead = 0; // found on the generator's first ":" line
    std::string shortName;      // at most 19 characters
    // Global bytes then track bytes: the initial state, and an empty row.
    std::vector<std::uint8_t> firstDefaults;
    std::vector<std::uint8_t> secondDefaults;
};

// Entries the converter relies on by position.
enum CatalogIndex : int {
    kCatalogMaster = 0,
    kCatalogTracker = 1,
    kCatalogFirstAlternate = 2, // 2..7: the dialog's six other generators
    kCatalogLastAlternate = 7,
};

// Largest global or track row a catalogue line may declare.
constexpr int kMaxCatalogRowBytes = 4096;

class MachineCatalog {
public:
    // Reads the catalogue's text, logging as it goes; a wrong version or a
    // damaged machine line ends the run through log.fatal().
    void parse(std::string_view text, RunLog& log);
    // machines_ini_load: false (and an empty catalogue) when there is no file.
    bool load(const std::filesystem::path& file, RunLog& log);
    void clear();

    const std::vector<MachineCatalogEntry>& entries() const { return entries_; }
    std::size_t size() const { return entries_.size(); }
    const std::string& version() const { return version_; }

    // Index of the entry with this library name (case ignored), -1 when none.
    int find(std::string_view libraryName) const;
    // The entry at a fixed index; a catalogue too short for it ends the run.
    const MachineCatalogEntry& require(int index, RunLog& log) const;

private:
    std::vector<MachineCatalogEntry> entries_;
    std::string version_;
};

} // namespace m2quom

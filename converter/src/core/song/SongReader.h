// song_read_section: walks a song file section by section, lists what it
// reads in the run's log, collects the counts and the machine table a merge
// needs, and hands each section it reads to a SectionTaker when one is given.
//
// The file is untrusted: every read stays inside the section it belongs to,
// every count is held against the bytes the section still has before
// anything is made from it, and damage ends the run with a message.
#pragma once

#include "core/RunContext.h"
#include "core/song/SongRecords.h"
#include "core/song/SongSource.h"

#include <string>
#include <vector>

namespace m2quom {

// Where a section lies in the file.
struct SectionPlace {
    bool present = false;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

// One machine of "MACH" as the reader knows it.
struct ReaderMachine {
    int catalogIndex = 0;
    int type = 0;   // the catalogue entry's type
    int tracks = 0;
    int inputs = 0; // connections into it, counted with the catalogue flag
    std::string name; // the first 29 characters
};

// Takes the sections a read hands over; each overload gets one section.
class SectionTaker {
public:
    virtual ~SectionTaker() = default;
    virtual void take(MachineSection& section) = 0;
    virtual void take(std::vector<ConnectionRecord>& connections) = 0;
    virtual void take(std::vector<WaveHeaderRecord>& headers) = 0;
    virtual void take(PatternSection& section) = 0;
    virtual void take(SequenceSection& section) = 0;
    virtual void takeInfo(std::string& text) = 0;
    virtual void takeWaveCount(int count) = 0;
    // Copies the entry's bytes, which follow in the source, exactly.
    virtual void takeWave(const WaveDataHead& head, SongSource& source) = 0;

    // Copies that are not walked with the catalogue leave out the master's
    // "MACH" entry and "PATT" block (the second input of a merge).
    bool withoutMaster = false;
};

// Largest machine data block the reader accepts.
constexpr std::uint32_t kMaxMachineData = 2000;
// Tracks above this on any machine but the last mean a wrong catalogue entry.
constexpr int kMaxReaderTracks = 50;

class SongReader {
public:
    SongReader(RunContext& ctx, SongSource& source) : ctx_(ctx), in_(source) {}

    // Selector 0 reads every section, 1 to 7 only that section (see
    // SongSectionNumber). With the catalogue flag "MACH" and "PATT" are
    // walked entry by entry and machine inputs are counted; without it
    // "MACH" gives only its count and "PATT" is not read.
    void read(int selector, bool catalogFlag, SectionTaker* taker = nullptr);

    int machineCount = 0;
    int connectionCount = 0;
    int masterConnections = 0;
    int waveEntries = 0;
    int waveSlots = 0; // highest "WAVT" slot + 1
    int sequenceTracks = 0;
    int masterTracks = 0; // sequence tracks of machine 0
    std::vector<int> trackMachines;
    int waveDataEntries = 0;
    int waveDataSlots = 0;            // highest "WAVE" slot + 1
    std::uint64_t waveDataBytes = 0;  // "WAVE" entries, heads included
    SectionPlace sections[kSectionCount + 1];
    std::vector<ReaderMachine> machines;

private:
    void readSection(int number, bool catalogFlag, SectionTaker* taker);
    void readMachines(bool catalogFlag, SectionTaker* taker);
    void readConnections(bool catalogFlag, SectionTaker* taker);
    void readWaveHeaders(SectionTaker* taker);
    void readPatterns(bool catalogFlag, SectionTaker* taker);
    void readSequence(SectionTaker* taker);
    void readInfo(SectionTaker* taker);
    void readWaveData(SectionTaker* taker);
    // A u16 count, logged with format and held against what is left for
    // that many records of at least recordBytes each.
    int readCount(const char* format, std::uint64_t recordBytes);
    void skipMasterEntry();
    void skipMasterPatterns();
    // The next n bytes of the section, held against what it has left.
    std::vector<std::uint8_t> nextBytes(std::uint64_t n);
    std::vector<std::uint8_t> rest();
    void logRow(const std::uint8_t* bytes, int count, const char* format);

    RunContext& ctx_;
    SongSource& in_;
    // Where the last machine's state row starts, for the size hint.
    std::uint64_t lastStateRow_ = 0;
};

} // namespace m2quom

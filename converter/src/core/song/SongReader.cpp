// The song reader's walk of the header and the directory, and the sections
// read record by record without the catalogue: "CONN", "SEQU", "BLAH" and
// "WAVE". "MACH" and "PATT" are in SongReaderMachines.cpp, "WAVT" in
// SongReaderWaves.cpp.
#include "core/song/SongReader.h"

#include "core/song/SongFormat.h"

#include <algorithm>

namespace m2quom {

namespace {

// Only ASCII letters are changed, so the comparison does not depend on the locale.
char lowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool isQuomMagic(const char magic[kSongMagicBytes]) {
    for (int i = 0; i < kSongMagicBytes; ++i)
        if (lowerCase(magic[i]) != lowerCase(kSongMagic[i]))
            return false;
    return true;
}

// Reads a little-endian value of width bytes: width 2 over the bytes 34 12 gives 0x1234.
std::uint32_t readWidth(SongSource& in, int width) {
    std::uint32_t v = 0;
    for (int b = 0; b < width; ++b)
        v |= static_cast<std::uint32_t>(in.u8()) << (8 * b);
    return v;
}

} // namespace

// The header is the magic and a u32 section count, followed by a directory of fixed-size entries.
// Each wanted section is read with its reads held inside its own bounds; the other entries are
// only logged.
void SongReader::read(int selector, bool catalogFlag, SectionTaker* taker) {
    RunLog& log = ctx_.log;
    const ConverterOptions& o = ctx_.options();
    char magic[5] = {};
    std::uint32_t count = 0;
    try {
        in_.seek(0);
        in_.bytes(magic, kSongMagicBytes);
        if (!isQuomMagic(magic))
            log.fatal("No correct QUOM file!!");
        // The log shows a whole listing only with the detailed listing on.
        const int outer = selector == 0 && o.dolist ? 1 : 0;
        log.on = outer;
        log.printf("\n%s:", magic);
        count = in_.u32();
        log.printf(" sections:%x", count);
        // An empty directory ends the read with no section read and nothing set.
        if (count == 0) {
            log.printf("\n\n");
            return;
        }
        if (count > kDirectoryEntries)
            log.fatal("No correct QUOM file!! (" + std::to_string(count) + " sections)");
        // Marks section numbers already read, indexed 1 to kSectionCount. Index 0 stands for an
        // unknown id and is never marked.
        bool read[kSectionCount + 1] = {};
        for (std::uint32_t i = 0; i < count; ++i) {
            // Entries sit at fixed places, so each is found by seeking rather than by where the
            // previous section left off. Each entry is a 4-byte id, a u32 offset and a u32 length.
            in_.seek(kDirectoryStart + kDirectoryEntryBytes * i);
            char id[5] = {};
            in_.bytes(id, 4);
            const std::uint32_t offset = in_.u32();
            const std::uint32_t length = in_.u32();
            log.printf("\n\nsection:%s: sect_pos:%lx sect_len:%lx", id, static_cast<unsigned long>(offset),
                       static_cast<unsigned long>(length));
            const int number = sectionNumber(id);
            // The first entry of an id is the section; later ones are passed over.
            const bool wanted = number != 0 && !read[number] && (selector == 0 || selector == number);
            if (wanted) {
                read[number] = true;
                // The sum is taken in 64 bits so that a large offset plus a length cannot wrap:
                // 0xFFFFFFF0 plus 0x20 lands past the file rather than at 0x10.
                if (std::uint64_t{offset} + length > in_.size())
                    log.fatal("File too short!!");
                sections[number] = SectionPlace{true, offset, length};
                in_.seek(offset);
                // From here on, a read past offset + length throws SongOverrun, which readSection
                // turns into a message.
                in_.limitTo(std::uint64_t{offset} + length);
                log.on = outer || o.verbose ? 1 : 0;
                readSection(number, catalogFlag, taker);
                log.on = outer;
            } else if (offset <= in_.size()) {
                in_.seek(offset);
            }
            log.printf("\nfilepos: %lx (header: %x)", static_cast<unsigned long>(in_.position()),
                       static_cast<unsigned>(offset + length));
        }
        log.printf("\n\n");
    } catch (const SongOverrun&) {
        // Only the header and the directory are read outside a section.
        log.fatal("File too short!!");
    }
}

void SongReader::readSection(int number, bool catalogFlag, SectionTaker* taker) {
    RunLog& log = ctx_.log;
    try {
        switch (number) {
        case kSectionMach: readMachines(catalogFlag, taker); break;
        case kSectionConn: readConnections(catalogFlag, taker); break;
        case kSectionWavt: readWaveHeaders(taker); break;
        case kSectionPatt: readPatterns(catalogFlag, taker); break;
        case kSectionSequ: readSequence(taker); break;
        case kSectionBlah: readInfo(taker); break;
        case kSectionWave: readWaveData(taker); break;
        default: break;
        }
    } catch (const SongOverrun& overrun) {
        const std::string id = sectionId(number);
        if (overrun.longName)
            log.fatal("A name in section " + id + " is longer than 255 characters!!");
        // With the catalogue, a short "MACH" or "PATT" most likely means the catalogue's row sizes
        // do not match the file, so that message is given first.
        if (catalogFlag && number == kSectionMach) {
            log.force = 1;
            log.printf("\nMachine section size doesn't match, probably wrong machine or machines.ini!!!");
            log.fatal(" machine section size");
        }
        if (catalogFlag && number == kSectionPatt)
            log.fatal("\nPattern section size doesn't match, probably wrong machine or machines.ini!!!");
        // When the section's limit reaches the file's end, the overrun came from the file being
        // cut short. Otherwise the section's own length is too small for what it holds.
        if (in_.position() + in_.left() >= in_.size())
            log.fatal("File too short!!");
        log.fatal("Section " + id + " is shorter than what it holds!!");
    }
}

// Checking count times recordBytes before any record is read stops a damaged count from reserving
// memory or looping far past the section.
int SongReader::readCount(const char* format, std::uint64_t recordBytes) {
    const int count = in_.u16();
    ctx_.log.printf(format, count);
    in_.need(static_cast<std::uint64_t>(count) * recordBytes);
    return count;
}

// n is held against the section before the vector is made, so a damaged length cannot allocate
// more than the section has.
std::vector<std::uint8_t> SongReader::nextBytes(std::uint64_t n) {
    in_.need(n);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n));
    in_.bytes(bytes.data(), bytes.size());
    return bytes;
}

std::vector<std::uint8_t> SongReader::rest() { return nextBytes(in_.left()); }

void SongReader::logRow(const std::uint8_t* bytes, int count, const char* format) {
    for (int i = 0; i < count; ++i)
        ctx_.log.printf(format, bytes[i]);
}

void SongReader::readConnections(bool catalogFlag, SectionTaker* taker) {
    RunLog& log = ctx_.log;
    const int count = readCount(" conns: %x", kConnectionBytes);
    connectionCount = count;
    masterConnections = 0;
    std::vector<ConnectionRecord> connections;
    connections.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        ConnectionRecord c;
        c.source = in_.u16();
        c.destination = in_.u16();
        c.amp = in_.u16();
        c.pan = in_.u16();
        log.printf("\n %x->%x (%x,%x)", c.source, c.destination, c.pan, c.amp);
        // Counts connections into machine 0. skipMasterPatterns uses this count to size the input
        // columns of the master's patterns.
        if (c.destination == 0)
            ++masterConnections;
        if (catalogFlag) {
            // The machine table comes from a walked "MACH", so with the catalogue flag "CONN" must
            // be read after it. With an empty table, every connection ends the run here.
            if (c.destination >= machines.size() || c.source >= machines.size())
                log.fatal("A connection names a machine the song does not have (" + std::to_string(c.source) +
                          " -> " + std::to_string(c.destination) + ")");
            // Each connection into a machine gives every pattern of that machine one input column
            // in "PATT".
            ++machines[c.destination].inputs;
        }
        connections.push_back(c);
    }
    log.printf(" conns0: %x", masterConnections);
    if (taker)
        taker->take(connections);
}

void SongReader::readSequence(SectionTaker* taker) {
    RunLog& log = ctx_.log;
    SequenceSection section;
    section.songEnd = in_.u32();
    log.printf("\nsong_end:%x", section.songEnd);
    section.loopStart = in_.u32();
    log.printf("(loop:%x->", section.loopStart);
    section.loopEnd = in_.u32();
    log.printf("%x)", section.loopEnd);
    const int count = in_.u16();
    log.printf(" sequences:%x:", count);
    // The tracks are first checked at their smallest size. Each track's events are checked again
    // once their sizes are known.
    in_.need(static_cast<std::uint64_t>(count) * kTrackBytes);
    sequenceTracks = count;
    masterTracks = 0;
    trackMachines.clear();
    for (int t = 0; t < count; ++t) {
        SequenceTrackRecord track;
        track.machine = in_.u16();
        log.printf("\n%x(machine:%x)", t, track.machine);
        trackMachines.push_back(track.machine);
        masterTracks += track.machine == 0 ? 1 : 0;
        const std::uint32_t events = in_.u32();
        if (events > 0) {
            track.positionBytes = in_.u8();
            track.valueBytes = in_.u8();
            log.printf(" events:%x pos_bytes:%x event_bytes:%x", events, track.positionBytes, track.valueBytes);
            if (track.positionBytes != 1 && track.positionBytes != 2 && track.positionBytes != 4)
                log.fatal("Unsupported sequence position size " + std::to_string(track.positionBytes));
            if (track.valueBytes != 1 && track.valueBytes != 2)
                log.fatal("Unsupported sequence event size " + std::to_string(track.valueBytes));
            // For example, 100 events with 2-byte positions and 1-byte values need 300 bytes.
            in_.need(std::uint64_t{events} * (track.positionBytes + track.valueBytes));
            track.events.reserve(events);
            for (std::uint32_t e = 0; e < events; ++e) {
                if (e > 0 && e % 16 == 0)
                    log.printf("\n");
                SequenceEvent event;
                event.position = readWidth(in_, track.positionBytes);
                log.printf(" %4x:", event.position);
                event.value = static_cast<std::uint16_t>(readWidth(in_, track.valueBytes));
                log.printf("%2x", event.value - 16);
                track.events.push_back(event);
            }
        }
        section.tracks.push_back(std::move(track));
    }
    if (taker)
        taker->take(section);
}

void SongReader::readInfo(SectionTaker* taker) {
    // A listing shows nothing of the comment: it is read only to be copied.
    if (!taker)
        return;
    const std::uint32_t length = in_.u32();
    const std::vector<std::uint8_t> bytes = nextBytes(length);
    std::string text(bytes.begin(), bytes.end());
    taker->takeInfo(text);
}

void SongReader::readWaveData(SectionTaker* taker) {
    RunLog& log = ctx_.log;
    const int count = readCount("\nwavs:%x", kWaveDataHeadBytes);
    waveDataEntries = count;
    waveDataBytes = 0;
    int highest = -1;
    if (taker)
        taker->takeWaveCount(count);
    for (int i = 0; i < count; ++i) {
        WaveDataHead head;
        head.slot = in_.u16();
        log.printf("\n%x:", head.slot);
        head.kind = in_.u8();
        log.printf(" typ:%x", head.kind);
        head.bytes = in_.u32();
        log.printf(" len:%x", head.bytes);
        // The length is checked before the taker sees the entry, so it can copy or skip exactly
        // that many bytes.
        if (head.bytes > in_.left()) {
            log.printf("\npremature EOF at pos: %x", static_cast<unsigned>(in_.left()));
            log.fatal("File too short!!");
        }
        highest = std::max<int>(highest, head.slot);
        waveDataBytes += kWaveDataHeadBytes + head.bytes;
        // The taker gets the source itself and must consume the entry's bytes. Without a taker,
        // they are skipped here.
        if (taker)
            taker->takeWave(head, in_);
        else
            in_.skip(head.bytes);
    }
    // With no entries, highest stays -1, so the slot count is 0.
    waveDataSlots = highest + 1;
}

} // namespace m2quom

// The song reader's "MACH" and "PATT": with the catalogue walked machine by
// machine (the machine table a merge needs) and block by block, each row size
// from the machine's catalogue entry; without it kept whole, the master's
// entry and block passed over for a copy that leaves them out.
#include "core/song/SongReader.h"

#include "core/song/SongFormat.h"

#include <algorithm>

namespace m2quom {

namespace {

// The master's row sizes: its catalogue entry, or the song file's own
// master row (volume, beats per minute, ticks per beat) without one.
int masterGlobalBytes(const MachineCatalog& catalog) {
    // Without a catalogue, the master's row is taken at the song file's own master size.
    return catalog.size() > 0 ? catalog.entries()[0].globalBytes : kMasterGlobalBytes;
}
int masterTrackBytes(const MachineCatalog& catalog) {
    // Without a catalogue, the master is taken to have no track bytes.
    return catalog.size() > 0 ? catalog.entries()[0].trackBytes : 0;
}

} // namespace

// Without the catalogue, the section is kept whole. With it, each entry is walked using row sizes
// from the catalogue, both the reader's machine table and the section's records are filled, and
// the section must end exactly where the last entry ends.
void SongReader::readMachines(bool catalogFlag, SectionTaker* taker) {
    RunLog& log = ctx_.log;
    const MachineCatalog& catalog = ctx_.catalog;
    const int count = in_.u16();
    machineCount = count;
    log.printf(" machines: %d", count);
    MachineSection section;
    section.count = count;
    if (!catalogFlag) {
        if (taker) {
            // The master's entry is passed over here, but section.count still includes it, so the
            // taker has to subtract one.
            if (taker->withoutMaster && count > 0)
                skipMasterEntry();
            section.raw = rest();
            taker->take(section);
        }
        return;
    }
    // Each entry is held to the smallest size an entry can have, so a damaged count ends the run
    // before anything is reserved.
    in_.need(static_cast<std::uint64_t>(count) * kMachineEntryBytes);
    machines.clear();
    // The counts were checked against what is left: room for all at once.
    machines.reserve(static_cast<std::size_t>(count));
    section.machines.reserve(static_cast<std::size_t>(count));
    section.walked = true;
    for (int k = 0; k < count; ++k) {
        MachineRecord m;
        m.name = in_.name();
        m.type = in_.u8();
        log.printf("\n%d: %s typ: %d", k, m.name.c_str(), m.type);
        // A master's entry has no library name and always uses the catalogue's master entry.
        int index = kCatalogMaster;
        if (m.type != kMasterMachineType) {
            m.library = in_.name();
            log.printf(" (%s)", m.library.c_str());
            index = catalog.find(m.library);
            if (index < 0) {
                log.force = 1;
                log.printf("\nMachine (%s) not found in machines.ini", m.library.c_str());
                log.fatal("\nMachine not found in machines.ini, you should retry without!!");
            }
        } else {
            log.printf(" (Master)");
            catalog.require(kCatalogMaster, log);
        }
        const MachineCatalogEntry& entry = catalog.entries()[static_cast<std::size_t>(index)];
        m.x = in_.f32();
        m.y = in_.f32();
        const std::uint32_t size = in_.u32();
        log.printf(" (%f,%f) size: %d", static_cast<double>(m.x), static_cast<double>(m.y), static_cast<int>(size));
        // A data block this large means the catalogue's sizes have put the reader out of step with
        // the file.
        if (size > kMaxMachineData)
            log.fatal("\nStatic size in machine >2000 bytes, probably wrong machine or machines.ini!!!");
        m.data = nextBytes(size);
        const int attributes = readCount(" attr:%d", kAttributeBytes);
        m.attributes.reserve(static_cast<std::size_t>(attributes));
        for (int a = 0; a < attributes; ++a) {
            std::string name = in_.name();
            const std::uint32_t value = in_.u32();
            log.printf("\n  %s:%d", name.c_str(), static_cast<int>(value));
            m.attributes.emplace_back(std::move(name), value);
        }
        // This position is kept for the size hint given when the section does not end where the
        // last machine does.
        lastStateRow_ = in_.position();
        // The state row's size comes only from the catalogue entry, so a wrong entry shifts every
        // later read.
        m.state = nextBytes(static_cast<std::uint64_t>(entry.globalBytes));
        log.printf("\nstat_bytes(%d):", entry.globalBytes);
        logRow(m.state.data(), entry.globalBytes, " %2x");
        m.tracks = in_.u16();
        log.printf(" tracks:%d", m.tracks);
        // The last machine is exempt from this limit. A wrong size there shows up instead as bytes
        // left over at the section's end.
        if (m.tracks > kMaxReaderTracks && k != count - 1) {
            // Shows what follows, to help match the catalogue to the file.
            const int shown = static_cast<int>(std::min<std::uint64_t>(19, in_.left()));
            for (int b = 1; b <= shown; ++b) {
                const std::uint8_t c = in_.u8();
                log.printf("Byte: %d:.%c.", b, c >= 32 && c < 127 ? c : '?');
            }
            log.fatal("\nMachine tracks>50, probably wrong machine or machines.ini!!!\nYou can try to adjust static "
                      "bytes+track bytes to match the start of the name of the next machine!!!");
        }
        m.trackState = nextBytes(static_cast<std::uint64_t>(m.tracks) * entry.trackBytes);
        if (ctx_.options().verbose) {
            for (int t = 0; t < m.tracks; ++t) {
                log.printf("\ntrack_bytes(track %d):", t);
                logRow(m.trackState.data() + static_cast<std::size_t>(t) * entry.trackBytes, entry.trackBytes,
                       " %2x");
            }
        } else if (m.tracks > 0) {
            log.printf("\ntrack_bytes(track 0 only)(%d):", entry.trackBytes);
            logRow(m.trackState.data(), entry.trackBytes, " %2x");
        }
        ReaderMachine table;
        table.catalogIndex = index;
        table.type = entry.type;
        table.tracks = m.tracks;
        // Only the first 29 characters are kept, for the "PATT" listing.
        table.name = m.name.substr(0, 29);
        machines.push_back(std::move(table));
        section.machines.push_back(std::move(m));
    }
    if (in_.left() != 0) {
        log.force = 1;
        log.printf("\nMachine section size doesn't match, probably wrong machine or machines.ini!!!");
        log.force = 1;
        // Everything from the last state row to the section's end, less the u16 track count, is
        // what the last machine's state and tracks would have to fill. For example, 30 bytes there
        // gives 28.
        log.printf("\nIf only wrong last machine: static_bytes+tracks*track_bytes= %d",
                   static_cast<int>(in_.position() + in_.left() - lastStateRow_ - 2));
        log.fatal(" machine section size");
    }
    if (taker)
        taker->take(section);
}

// Walks the master's entry in the "MACH" layout without keeping anything, so the rest of the
// section starts at the next machine.
void SongReader::skipMasterEntry() {
    const MachineCatalog& catalog = ctx_.catalog;
    in_.name();
    // Only a master may be left out. Anything else would drop a real machine.
    if (in_.u8() != kMasterMachineType)
        ctx_.log.fatal("The first machine of the song is not its master");
    // The master has no library name, so the two f32 position values come right after the type.
    in_.skip(8);
    in_.skip(in_.u32());
    const int attributes = in_.u16();
    for (int a = 0; a < attributes; ++a) {
        in_.name();
        in_.skip(4);
    }
    in_.skip(static_cast<std::uint64_t>(masterGlobalBytes(catalog)));
    const int tracks = in_.u16();
    in_.skip(static_cast<std::uint64_t>(tracks) * masterTrackBytes(catalog));
}

// Passes over the master's "PATT" block using the master's row sizes and masterConnections. "CONN"
// must therefore be read first, or the input columns are skipped at the wrong size.
void SongReader::skipMasterPatterns() {
    const std::uint64_t globalBytes = static_cast<std::uint64_t>(masterGlobalBytes(ctx_.catalog));
    const std::uint64_t trackBytes = static_cast<std::uint64_t>(masterTrackBytes(ctx_.catalog));
    const int count = in_.u16();
    const int tracks = in_.u16();
    for (int p = 0; p < count; ++p) {
        in_.name();
        const std::uint64_t rows = in_.u16();
        // Each master pattern has one input column per connection into the master, each a u16
        // source plus kInputCellBytes per row, followed by its global rows and then every track's
        // rows.
        in_.skip(static_cast<std::uint64_t>(masterConnections) * (kInputSourceBytes + kInputCellBytes * rows) +
                 rows * globalBytes + static_cast<std::uint64_t>(tracks) * rows * trackBytes);
    }
}

// Without the catalogue, the section is kept whole. With it, there is one block per machine in the
// order of the machine table, and each pattern's rows are sized from that machine's catalogue
// entry.
void SongReader::readPatterns(bool catalogFlag, SectionTaker* taker) {
    RunLog& log = ctx_.log;
    const bool verbose = ctx_.options().verbose != 0;
    PatternSection section;
    if (!catalogFlag) {
        if (taker) {
            if (taker->withoutMaster)
                skipMasterPatterns();
            section.raw = rest();
            taker->take(section);
        }
        return;
    }
    section.walked = true;
    section.machines.reserve(machines.size());
    // Blocks follow the order of "MACH", so the machine table from a walked "MACH" must already be
    // there.
    for (std::size_t k = 0; k < machines.size(); ++k) {
        const ReaderMachine& machine = machines[k];
        const MachineCatalogEntry& entry = ctx_.catalog.entries()[static_cast<std::size_t>(machine.catalogIndex)];
        MachinePatterns block;
        const int count = in_.u16();
        block.tracks = in_.u16();
        log.printf("\n\nmachine: %d (%s) patts:%d tracks: %d inputs:%d", static_cast<int>(k), machine.name.c_str(),
                   count, block.tracks, machine.inputs);
        in_.need(static_cast<std::uint64_t>(count) * kPatternBytes);
        block.patterns.reserve(static_cast<std::size_t>(count));
        for (int p = 0; p < count; ++p) {
            PatternRecord pattern;
            if (verbose) {
                log.printf("\n\nmachine: %d pattern: %d(", static_cast<int>(k), p);
            } else {
                if (p > 0 && p % 8 == 0)
                    log.printf("\n");
                log.printf(" patt: %2x(", p);
            }
            pattern.name = in_.name();
            log.printf("%s", pattern.name.c_str());
            pattern.rows = in_.u16();
            log.printf(") lines:%d", pattern.rows);
            const std::uint64_t rows = pattern.rows;
            // The whole pattern is checked before any of it is read. For example, 2 inputs, 16
            // rows and 3 tracks need 2 × (source + 16 rows of cells), plus 16 global rows, plus 3
            // × 16 track rows.
            in_.need(static_cast<std::uint64_t>(machine.inputs) * (kInputSourceBytes + kInputCellBytes * rows) +
                     rows * static_cast<std::uint64_t>(entry.globalBytes) +
                     static_cast<std::uint64_t>(block.tracks) * rows * static_cast<std::uint64_t>(entry.trackBytes));
            if (verbose && machine.inputs > 0)
                log.printf("\ninput_data (amplify,panning), number of inputs: %d", machine.inputs);
            pattern.inputs.reserve(static_cast<std::size_t>(machine.inputs));
            for (int i = 0; i < machine.inputs; ++i) {
                InputColumnRecord column;
                column.source = in_.u16();
                column.cells = nextBytes(kInputCellBytes * rows);
                if (verbose) {
                    log.printf("\ninput from machine %d:", column.source);
                    for (std::size_t r = 0; r < rows; ++r) {
                        const std::uint8_t* c = column.cells.data() + 4 * r;
                        log.printf("\nline %3d: %04x  %04x", static_cast<int>(r), c[0] | c[1] << 8, c[2] | c[3] << 8);
                    }
                }
                pattern.inputs.push_back(std::move(column));
            }
            pattern.global = nextBytes(rows * static_cast<std::uint64_t>(entry.globalBytes));
            if (verbose && entry.globalBytes > 0) {
                log.printf("\n\nstat_data:");
                for (std::size_t r = 0; r < rows; ++r) {
                    log.printf("\nline %3d: ", static_cast<int>(r));
                    logRow(pattern.global.data() + r * static_cast<std::size_t>(entry.globalBytes), entry.globalBytes,
                           "%2x ");
                }
            }
            // Track data is stored track by track: all rows of track 0, then all rows of track 1,
            // and so on. Row r of track t therefore starts at (t × rows + r) × trackBytes.
            pattern.tracks = nextBytes(static_cast<std::uint64_t>(block.tracks) * rows *
                                       static_cast<std::uint64_t>(entry.trackBytes));
            if (verbose && block.tracks > 0 && entry.trackBytes > 0) {
                log.printf("\n\ntrack_data:");
                const std::size_t rowBytes = static_cast<std::size_t>(entry.trackBytes);
                for (int t = 0; t < block.tracks; ++t) {
                    log.printf("\n\nmachine: %d pattern: %d track: %d", static_cast<int>(k), p, t);
                    for (std::size_t r = 0; r < rows; ++r) {
                        log.printf("\nline %3d: ", static_cast<int>(r));
                        logRow(pattern.tracks.data() + (static_cast<std::size_t>(t) * rows + r) * rowBytes,
                               entry.trackBytes, "%2x ");
                    }
                }
            }
            block.patterns.push_back(std::move(pattern));
        }
        section.machines.push_back(std::move(block));
    }
    // Bytes left over mean the blocks were read at sizes other than the file's own.
    if (in_.left() != 0)
        log.fatal("\nPattern section size doesn't match, probably wrong machine or machines.ini!!!");
    if (taker)
        taker->take(section);
}

} // namespace m2quom

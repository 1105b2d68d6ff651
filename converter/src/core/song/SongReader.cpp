#include "core/song/SongReader.h"

#include <algorithm>
#include <cstring>

namespace m2quom {

namespace {

const char* const kSectionIds[kSectionCount] = {"MACH", "CONN", "WAVT", "PATT", "SEQU", "BLAH", "WAVE"};

// The section number of a directory id, 0 for an id the reader passes over.
int sectionNumber(const char id[4]) {
    for (int i = 0; i < kSectionCount; ++i)
        if (std::memcmp(id, kSectionIds[i], 4) == 0)
            return i + 1;
    return 0;
}

bool isQuomMagic(const char magic[4]) {
    static const char lower[4] = {'q', 'u', 'o', 'm'};
    for (int i = 0; i < 4; ++i) {
        const char c = magic[i] >= 'A' && magic[i] <= 'Z' ? static_cast<char>(magic[i] - 'A' + 'a') : magic[i];
        if (c != lower[i])
            return false;
    }
    return true;
}

// Minimum bytes of one record, to hold a count against what is left.
constexpr std::uint64_t kMachineEntryBytes = 1 + 1 + 8 + 4 + 2 + 2;
constexpr std::uint64_t kAttributeBytes = 1 + 4;
constexpr std::uint64_t kConnectionBytes = 8;
constexpr std::uint64_t kWaveHeaderBytes = 2 + 1 + 1 + 4 + 1 + 1;
constexpr std::uint64_t kEnvelopeBytes = 12;
constexpr std::uint64_t kPointBytes = 5;
constexpr std::uint64_t kLayerBytes = 17;
constexpr std::uint64_t kPatternBytes = 1 + 2;
constexpr std::uint64_t kTrackBytes = 2 + 4;
constexpr std::uint64_t kWaveDataHeadBytes = 2 + 1 + 4;

// The master's row sizes: its catalogue entry, or the song file's own
// master row (volume, beats per minute, ticks per beat) without one.
int masterGlobalBytes(const MachineCatalog& catalog) {
    return catalog.size() > 0 ? catalog.entries()[0].globalBytes : 5;
}
int masterTrackBytes(const MachineCatalog& catalog) {
    return catalog.size() > 0 ? catalog.entries()[0].trackBytes : 0;
}

// Appends what is read to a record's bytes, when there is a record (a
// reading that only lists keeps none).
class Recorder {
public:
    Recorder(SongSource& in, std::vector<std::uint8_t>* out) : in_(in), out_(out) {}
    std::uint8_t u8() {
        const std::uint8_t v = in_.u8();
        if (out_)
            out_->push_back(v);
        return v;
    }
    std::uint16_t u16() {
        const std::uint16_t v = in_.u16();
        put(v, 2);
        return v;
    }
    std::uint32_t u32() {
        const std::uint32_t v = in_.u32();
        put(v, 4);
        return v;
    }
    std::string name() {
        std::string s = in_.name();
        if (out_) {
            out_->insert(out_->end(), s.begin(), s.end());
            out_->push_back(0);
        }
        return s;
    }
    // Makes room for n more bytes.
    void expect(std::size_t n) {
        if (out_)
            out_->reserve(out_->size() + n);
    }
    std::size_t size() const { return out_ ? out_->size() : 0; }

private:
    void put(std::uint32_t v, int n) {
        if (!out_)
            return;
        for (int i = 0; i < n; ++i)
            out_->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    SongSource& in_;
    std::vector<std::uint8_t>* out_;
};

std::vector<std::uint8_t> readBlock(SongSource& in, std::uint64_t n) {
    in.need(n);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n));
    in.bytes(bytes.data(), bytes.size());
    return bytes;
}

std::uint32_t readWidth(SongSource& in, int width) {
    std::uint32_t v = 0;
    for (int b = 0; b < width; ++b)
        v |= static_cast<std::uint32_t>(in.u8()) << (8 * b);
    return v;
}

} // namespace

const char* sectionId(int number) {
    return number >= 1 && number <= kSectionCount ? kSectionIds[number - 1] : "";
}

void SongReader::read(int selector, bool catalogFlag, SectionTaker* taker) {
    RunLog& log = ctx_.log;
    const ConverterOptions& o = ctx_.options();
    char magic[5] = {};
    std::uint32_t count = 0;
    try {
        in_.seek(0);
        in_.bytes(magic, 4);
        if (!isQuomMagic(magic))
            log.fatal("No correct QUOM file!!");
        // The log shows a whole listing only with the detailed listing on.
        const int outer = selector == 0 && o.dolist ? 1 : 0;
        log.on = outer;
        log.printf("\n%s:", magic);
        count = in_.u32();
        log.printf(" sections:%x", count);
        if (count == 0) {
            log.printf("\n\n");
            return;
        }
        if (count > 31)
            log.fatal("No correct QUOM file!! (" + std::to_string(count) + " sections)");
        bool read[kSectionCount + 1] = {};
        for (std::uint32_t i = 0; i < count; ++i) {
            in_.seek(8 + 12 * static_cast<std::uint64_t>(i));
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
                if (std::uint64_t{offset} + length > in_.size())
                    log.fatal("File too short!!");
                sections[number] = SectionPlace{true, offset, length};
                in_.seek(offset);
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
        if (catalogFlag && number == kSectionMach) {
            log.force = 1;
            log.printf("\nMachine section size doesn't match, probably wrong machine or machines.ini!!!");
            log.fatal(" machine section size");
        }
        if (catalogFlag && number == kSectionPatt)
            log.fatal("\nPattern section size doesn't match, probably wrong machine or machines.ini!!!");
        if (in_.position() + in_.left() >= in_.size())
            log.fatal("File too short!!");
        log.fatal("Section " + id + " is shorter than what it holds!!");
    }
}

int SongReader::readCount(const char* format, std::uint64_t recordBytes) {
    const int count = in_.u16();
    ctx_.log.printf(format, count);
    in_.need(static_cast<std::uint64_t>(count) * recordBytes);
    return count;
}

std::vector<std::uint8_t> SongReader::rest() { return readBlock(in_, in_.left()); }

void SongReader::logRow(const std::uint8_t* bytes, int count, const char* format) {
    for (int i = 0; i < count; ++i)
        ctx_.log.printf(format, bytes[i]);
}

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
            if (taker->withoutMaster && count > 0)
                skipMasterEntry();
            section.raw = rest();
            taker->take(section);
        }
        return;
    }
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
        int index = kCatalogMaster;
        if (m.type != 0) {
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
        if (size > kMaxMachineData)
            log.fatal("\nStatic size in machine >2000 bytes, probably wrong machine or machines.ini!!!");
        m.data = readBlock(in_, size);
        const int attributes = readCount(" attr:%d", kAttributeBytes);
        m.attributes.reserve(static_cast<std::size_t>(attributes));
        for (int a = 0; a < attributes; ++a) {
            std::string name = in_.name();
            const std::uint32_t value = in_.u32();
            log.printf("\n  %s:%d", name.c_str(), static_cast<int>(value));
            m.attributes.emplace_back(std::move(name), value);
        }
        lastStateRow_ = in_.position();
        m.state = readBlock(in_, static_cast<std::uint64_t>(entry.globalBytes));
        log.printf("\nstat_bytes(%d):", entry.globalBytes);
        logRow(m.state.data(), entry.globalBytes, " %2x");
        m.tracks = in_.u16();
        log.printf(" tracks:%d", m.tracks);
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
        m.trackState = readBlock(in_, static_cast<std::uint64_t>(m.tracks) * entry.trackBytes);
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
        table.name = m.name.substr(0, 29);
        machines.push_back(std::move(table));
        section.machines.push_back(std::move(m));
    }
    if (in_.left() != 0) {
        log.force = 1;
        log.printf("\nMachine section size doesn't match, probably wrong machine or machines.ini!!!");
        log.force = 1;
        log.printf("\nIf only wrong last machine: static_bytes+tracks*track_bytes= %d",
                   static_cast<int>(in_.position() + in_.left() - lastStateRow_ - 2));
        log.fatal(" machine section size");
    }
    if (taker)
        taker->take(section);
}

void SongReader::skipMasterEntry() {
    const MachineCatalog& catalog = ctx_.catalog;
    in_.name();
    if (in_.u8() != 0)
        ctx_.log.fatal("The first machine of the song is not its master");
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
        if (c.destination == 0)
            ++masterConnections;
        if (catalogFlag) {
            if (c.destination >= machines.size() || c.source >= machines.size())
                log.fatal("A connection names a machine the song does not have (" + std::to_string(c.source) +
                          " -> " + std::to_string(c.destination) + ")");
            ++machines[c.destination].inputs;
        }
        connections.push_back(c);
    }
    log.printf(" conns0: %x", masterConnections);
    if (taker)
        taker->take(connections);
}

void SongReader::readWaveHeaders(SectionTaker* taker) {
    RunLog& log = ctx_.log;
    const int count = readCount(" instrs: %x", kWaveHeaderBytes);
    waveEntries = count;
    int highest = -1;
    // The records are kept for a taker alone; the count was checked
    // against what is left.
    std::vector<WaveHeaderRecord> headers;
    if (taker)
        headers.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        WaveHeaderRecord w;
        Recorder r(in_, taker ? &w.bytes : nullptr);
        // Room for a header of two short names without envelopes and one
        // layer; the counts read below add theirs before it is filled.
        r.expect(kWaveHeaderBytes - 2 + 32 + kLayerBytes);
        w.slot = in_.u16();
        highest = std::max<int>(highest, w.slot);
        log.printf("\n%x:", w.slot);
        const std::string file = r.name();
        log.printf("(%s,", file.c_str());
        const std::string name = r.name();
        log.printf("%s)", name.c_str());
        log.printf(" vol:%x", r.u32());
        const std::uint8_t flags = r.u8();
        log.printf(" flag:%x", flags);
        if (flags & 0x80) {
            const int envelopes = r.u16();
            log.printf(" envs:%x:", envelopes);
            in_.need(static_cast<std::uint64_t>(envelopes) * kEnvelopeBytes);
            r.expect(static_cast<std::size_t>(envelopes) * kEnvelopeBytes + 1 + kLayerBytes);
            for (int e = 0; e < envelopes; ++e) {
                const int attack = r.u16();
                const int decay = r.u16();
                const int sustain = r.u16();
                const int release = r.u16();
                const int resolution = r.u8();
                const int adsrFlags = r.u8();
                const int pointWord = r.u16();
                log.printf("\n  %x: att:%x dec:%x sus:%x rel:%x adiv:%x aflg:%x points:%x:", e, attack, decay,
                           sustain, release, resolution, adsrFlags, pointWord);
                const int points = pointWord & 0x7FFF;
                in_.need(static_cast<std::uint64_t>(points) * kPointBytes);
                for (int p = 0; p < points; ++p) {
                    const int x = r.u16();
                    const int y = r.u16();
                    const int pointFlags = r.u8();
                    log.printf("\n     %x:(%x %x) flag: %x", p, x, y, pointFlags);
                }
            }
        }
        const int layers = r.u8();
        log.printf(" lvls:%x:", layers);
        in_.need(static_cast<std::uint64_t>(layers) * kLayerBytes);
        r.expect(static_cast<std::size_t>(layers) * kLayerBytes);
        if (taker)
            w.layerRates.reserve(static_cast<std::size_t>(layers));
        for (int l = 0; l < layers; ++l) {
            log.printf("\n   %x", l);
            log.printf(" samples:%x", r.u32());
            log.printf(" (loop:%x->", r.u32());
            log.printf("%x)", r.u32());
            if (taker)
                w.layerRates.push_back(r.size());
            log.printf(" srate:%x", r.u32());
            log.printf(" root: %x", r.u8());
        }
        if (taker)
            headers.push_back(std::move(w));
    }
    waveSlots = highest + 1;
    if (taker)
        taker->take(headers);
}

void SongReader::skipMasterPatterns() {
    const std::uint64_t globalBytes = static_cast<std::uint64_t>(masterGlobalBytes(ctx_.catalog));
    const std::uint64_t trackBytes = static_cast<std::uint64_t>(masterTrackBytes(ctx_.catalog));
    const int count = in_.u16();
    const int tracks = in_.u16();
    for (int p = 0; p < count; ++p) {
        in_.name();
        const std::uint64_t rows = in_.u16();
        in_.skip(static_cast<std::uint64_t>(masterConnections) * (2 + 4 * rows) + rows * globalBytes +
                 static_cast<std::uint64_t>(tracks) * rows * trackBytes);
    }
}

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
            in_.need(static_cast<std::uint64_t>(machine.inputs) * (2 + 4 * rows) +
                     rows * static_cast<std::uint64_t>(entry.globalBytes) +
                     static_cast<std::uint64_t>(block.tracks) * rows * static_cast<std::uint64_t>(entry.trackBytes));
            if (verbose && machine.inputs > 0)
                log.printf("\ninput_data (amplify,panning), number of inputs: %d", machine.inputs);
            pattern.inputs.reserve(static_cast<std::size_t>(machine.inputs));
            for (int i = 0; i < machine.inputs; ++i) {
                InputColumnRecord column;
                column.source = in_.u16();
                column.cells = readBlock(in_, 4 * rows);
                if (verbose) {
                    log.printf("\ninput from machine %d:", column.source);
                    for (std::size_t r = 0; r < rows; ++r) {
                        const std::uint8_t* c = column.cells.data() + 4 * r;
                        log.printf("\nline %3d: %04x  %04x", static_cast<int>(r), c[0] | c[1] << 8, c[2] | c[3] << 8);
                    }
                }
                pattern.inputs.push_back(std::move(column));
            }
            pattern.global = readBlock(in_, rows * static_cast<std::uint64_t>(entry.globalBytes));
            if (verbose && entry.globalBytes > 0) {
                log.printf("\n\nstat_data:");
                for (std::size_t r = 0; r < rows; ++r) {
                    log.printf("\nline %3d: ", static_cast<int>(r));
                    logRow(pattern.global.data() + r * static_cast<std::size_t>(entry.globalBytes), entry.globalBytes,
                           "%2x ");
                }
            }
            pattern.tracks = readBlock(in_, static_cast<std::uint64_t>(block.tracks) * rows *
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
    if (in_.left() != 0)
        log.fatal("\nPattern section size doesn't match, probably wrong machine or machines.ini!!!");
    if (taker)
        taker->take(section);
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
    const std::vector<std::uint8_t> bytes = readBlock(in_, length);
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
        if (head.bytes > in_.left()) {
            log.printf("\npremature EOF at pos: %x", static_cast<unsigned>(in_.left()));
            log.fatal("File too short!!");
        }
        highest = std::max<int>(highest, head.slot);
        waveDataBytes += kWaveDataHeadBytes + head.bytes;
        if (taker)
            taker->takeWave(head, in_);
        else
            in_.skip(head.bytes);
    }
    waveDataSlots = highest + 1;
}

} // namespace m2quom

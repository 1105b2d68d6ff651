#include "core/convert/ModelSetUp.h"

#include "core/convert/SongWriter.h"

#include <algorithm>
#include <cstring>

namespace m2quom {

namespace {

// Largest model the set-up allocates: bounded counts keep it far below.
constexpr std::size_t kMaxModelBytes = std::size_t{512} << 20;

} // namespace

void chooseGenerator(Conversion& c) {
    RunLog& log = c.ctx.log;
    c.generatorIndex = c.options.dopfun + 1;
    c.generator = &c.ctx.catalog.require(c.generatorIndex, log);
    if (c.alternateGenerator()) {
        log.printf("\nUsing alternate machine number %d: %s\n", c.options.dopfun, c.generator->libraryName.c_str());
        if (c.generator->type != kMachineGenerator)
            c.fatal("Alternate Machine is no generator!");
    }
}

void resetOrders(Conversion& c) {
    for (int i = 0; i < kOrderEntries; ++i)
        c.orders[static_cast<std::size_t>(i)] = ConvOrder{i, 0};
    for (int i = 0; i < 256; ++i)
        c.sampleMap[static_cast<std::size_t>(i)] = i;
}

void setUpModel(Conversion& c) {
    RunLog& log = c.ctx.log;
    const MachineCatalogEntry& g = *c.generator;
    c.currentInstrument.assign(static_cast<std::size_t>(c.channels), 0);
    c.previousInstrument.assign(static_cast<std::size_t>(c.channels), 0);
    c.machines.assign(static_cast<std::size_t>(c.machineCount), ConvMachine{});
    std::size_t total = 0;
    const std::size_t patterns = static_cast<std::size_t>(c.patternCount);

    ConvMachine& master = c.machines[0];
    master.type = kMachineMaster;
    master.rowBytes = 4;
    master.globalBytes = 5;
    master.tracks = c.machineCount - 1;
    for (int k = 1; k < c.machineCount; ++k) {
        ConvMachine& m = c.machines[static_cast<std::size_t>(k)];
        m.type = kMachineGenerator;
        m.rowBytes = c.alternateGenerator() ? g.trackBytes : 5;
        m.globalBytes = c.alternateGenerator() ? g.globalBytes : 1;
        m.tracks = c.tracksPerMachine;
        if (c.midiRead) {
            m.tracks = static_cast<std::size_t>(k) < c.machineTracks.size() ? c.machineTracks[static_cast<std::size_t>(k)] : 0;
        } else if (c.options.dotsplit == 2) {
            const int i = c.instruments[static_cast<std::size_t>(k - 1)].machineInstrument;
            m.tracks = i >= 0 ? c.instruments[static_cast<std::size_t>(i)].trackCount : 0;
        }
        if (m.tracks > g.maxTracks) {
            log.force = 1;
            log.printf("%s allows ony %d channels,sorry!", g.libraryName.c_str(), g.maxTracks);
            c.fatal(" too many channels");
        }
    }
    for (const ConvMachine& m : c.machines) {
        std::size_t rows = 0;
        for (const ConvPattern& p : c.patterns)
            rows += static_cast<std::size_t>(p.rows);
        total += rows * (static_cast<std::size_t>(std::max(m.tracks, 0)) * m.rowBytes + m.globalBytes + 1);
    }
    if (total > kMaxModelBytes)
        c.fatal("the module is too large to convert");

    for (int k = 0; k < c.machineCount; ++k) {
        ConvMachine& m = c.machines[static_cast<std::size_t>(k)];
        m.used.assign(patterns, 0);
        m.trackData.resize(patterns);
        m.globalData.resize(patterns);
        for (std::size_t p = 0; p < patterns; ++p) {
            const std::size_t rows = static_cast<std::size_t>(c.patterns[p].rows);
            c.patterns[p].playedRows = c.patterns[p].rows;
            c.patterns[p].startRow = 0;
            if (k == 0) {
                m.trackData[p].assign(rows * m.tracks * 4, 0xFF);
                m.globalData[p].assign(rows * 5, 0xFF);
                // The master of a MIDI song plays every pattern.
                m.used[p] = c.midiRead ? 1 : 0;
                continue;
            }
            m.trackData[p].assign(rows * m.tracks * m.rowBytes, 0);
            if (k == 1 && m.globalBytes > 0) {
                m.globalData[p].assign(rows * m.globalBytes, 0);
                if (c.alternateGenerator())
                    for (std::size_t r = 0; r < rows; ++r)
                        for (int b = 0; b < m.globalBytes; ++b)
                            m.globalData[p][r * m.globalBytes + b] =
                                static_cast<std::size_t>(b) < g.secondDefaults.size() ? g.secondDefaults[b] : 0;
            }
            if (!c.alternateGenerator() && m.rowBytes == 5) {
                // The tracker's empty row is 00 00 FF 00 00: only its volume is set.
                auto& data = m.trackData[p];
                for (std::size_t at = 2; at < data.size(); at += 5)
                    data[at] = 0xFF;
                continue;
            }
            c.curMachine = k;
            c.curPattern = static_cast<int>(p);
            // Every cell starts empty: the first is made as any cell is, the
            // others are copies of it.
            if (m.tracks > 0 && rows > 0) {
                c.curTrack = 0;
                c.curRow = 0;
                put_pattern_cell(c, 0, 0, 0xFF, 0, 0);
                std::vector<std::uint8_t>& cells = m.trackData[p];
                const std::size_t cell = static_cast<std::size_t>(std::max(m.rowBytes, 0));
                for (std::size_t at = cell; cell > 0 && at + cell <= cells.size(); at += cell)
                    std::memcpy(cells.data() + at, cells.data(), cell);
                c.curTrack = m.tracks - 1;
                c.curRow = static_cast<int>(rows) - 1;
            }
        }
    }
}

} // namespace m2quom

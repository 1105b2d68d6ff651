/*
 * Prepares the conversion model around a reader's passes. chooseGenerator and resetOrders run
 * before the passes. setUpModel runs after the counting pass: it sizes the master and the
 * generator machines, rejects a model above the byte cap before allocating, and allocates each
 * machine's per-pattern tables empty. Row data itself is allocated lazily by patternTracks and
 * patternGlobals, which fill a pattern from the machine's empty cell or empty global row the first
 * time it is asked for.
 */
#include "core/convert/ModelSetUp.h"

#include "core/convert/PatternCells.h"

#include <algorithm>
#include <cstring>

namespace m2quom {

namespace {

// Largest model the set-up allocates: bounded counts keep it far below.
constexpr std::size_t kMaxModelBytes = std::size_t{512} << 20;

} // namespace

void chooseGenerator(Conversion& c) {
    RunLog& log = c.ctx.log;
    // The option counts from 0 and the catalogue index from 1, so dopfun 1 picks catalogue entry
    // 2.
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
    // sampleMap has 256 slots, each mapped to itself until a reader changes it.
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
    // The master has 4 bytes per track row, 5 global bytes and one track for each generator.
    master.type = kMachineMaster;
    master.rowBytes = 4;
    master.globalBytes = 5;
    master.tracks = c.machineCount - 1;
    for (int k = 1; k < c.machineCount; ++k) {
        ConvMachine& m = c.machines[static_cast<std::size_t>(k)];
        m.type = kMachineGenerator;
        // An alternate generator takes its sizes from the catalogue. Otherwise the sizes are 5
        // bytes per track row and 1 global byte.
        m.rowBytes = c.alternateGenerator() ? g.trackBytes : 5;
        m.globalBytes = c.alternateGenerator() ? g.globalBytes : 1;
        m.tracks = c.tracksPerMachine;
        if (c.midiRead) {
            // A MIDI machine takes its count from machineTracks by machine index, and a missing
            // entry means 0 tracks. With dotsplit 2, machine k takes its count from whichever
            // instrument instrument k-1 names, and a negative index means 0.
            m.tracks = static_cast<std::size_t>(k) < c.machineTracks.size() ? c.machineTracks[static_cast<std::size_t>(k)] : 0;
        } else if (c.options.dotsplit == 2) {
            const int i = c.instruments[static_cast<std::size_t>(k - 1)].machineInstrument;
            m.tracks = i >= 0 ? c.instruments[static_cast<std::size_t>(i)].trackCount : 0;
        }
        // Only generators are checked, since the loop starts at machine 1.
        if (m.tracks > g.maxTracks) {
            log.force = 1;
            log.printf("%s allows ony %d channels,sorry!", g.libraryName.c_str(), g.maxTracks);
            c.fatal(" too many channels");
        }
    }
    // Bytes per machine are rows × (tracks × rowBytes + globalBytes + 1), summed over all
    // patterns. For 64 rows, 4 tracks, 5 row bytes and 1 global byte that is 64 × 22 = 1408. The
    // sum is checked before anything is allocated.
    for (const ConvMachine& m : c.machines) {
        std::size_t rows = 0;
        for (const ConvPattern& p : c.patterns)
            rows += static_cast<std::size_t>(p.rows);
        total += rows * (static_cast<std::size_t>(std::max(m.tracks, 0)) * m.rowBytes + m.globalBytes + 1);
    }
    if (total > kMaxModelBytes)
        c.fatal("the module is too large to convert");

    for (std::size_t p = 0; p < patterns; ++p) {
        // Every pattern plays all its rows from row 0 until a reader changes that.
        c.patterns[p].playedRows = c.patterns[p].rows;
        c.patterns[p].startRow = 0;
    }
    // Each machine's tables of its patterns, their rows made later.
    const std::size_t tables = patterns * (sizeof(std::uint8_t) + 2 * sizeof(std::vector<std::uint8_t>));
    for (int k = 0; k < c.machineCount; ++k) {
        ConvMachine& m = c.machines[static_cast<std::size_t>(k)];
        c.ctx.memory.take(tables, log, [&] {
            m.used.assign(patterns, 0);
            m.trackData.assign(patterns, {});
            m.globalData.assign(patterns, {});
        });
        if (k == 0) {
            // The master's empty cell and empty global row are all 0xFF.
            m.emptyCell.assign(4, 0xFF);
            m.emptyGlobal.assign(5, 0xFF);
            // The master of a MIDI song plays every pattern.
            std::fill(m.used.begin(), m.used.end(), c.midiRead ? 1 : 0);
            continue;
        }
        // One empty cell, built by fill_cell, serves as the template for every track row of the
        // machine.
        m.emptyCell.assign(static_cast<std::size_t>(std::max(m.rowBytes, 0)), 0);
        fill_cell(c, m, m.emptyCell.data(), 0, 0, 0xFF, 0, 0);
        // Only machine 1 gets an empty global row. The others keep an empty template, so
        // patternGlobals gives them an empty vector.
        if (k == 1 && m.globalBytes > 0) {
            m.emptyGlobal.assign(static_cast<std::size_t>(m.globalBytes), 0);
            if (c.alternateGenerator())
                for (std::size_t b = 0; b < m.emptyGlobal.size(); ++b)
                    m.emptyGlobal[b] = b < g.secondDefaults.size() ? g.secondDefaults[b] : 0;
        }
    }
    // The cursors end where making every cell of an alternate generator's
    // patterns left them.
    if (c.alternateGenerator())
        for (int k = 1; k < c.machineCount; ++k)
            for (std::size_t p = 0; p < patterns; ++p) {
                // After the loop, curMachine and curPattern are the last ones. curTrack and curRow
                // come from the last machine and pattern pair that has both tracks and rows.
                c.curMachine = k;
                c.curPattern = static_cast<int>(p);
                if (c.machines[static_cast<std::size_t>(k)].tracks > 0 && c.patterns[p].rows > 0) {
                    c.curTrack = c.machines[static_cast<std::size_t>(k)].tracks - 1;
                    c.curRow = c.patterns[p].rows - 1;
                }
            }
}

namespace {

// Nothing is done when the data is already made, the template is empty or the count is zero. This
// keeps a second call from wiping rows already written.
std::vector<std::uint8_t>& made(Conversion& c, std::vector<std::uint8_t>& data,
                                const std::vector<std::uint8_t>& unit, std::size_t units) {
    if (!data.empty() || unit.empty() || units == 0)
        return data;
    // The allocation is done inside memory.take along with its size.
    c.ctx.memory.take(units * unit.size(), c.ctx.log, [&] { data.resize(units * unit.size()); });
    std::memcpy(data.data(), unit.data(), unit.size());
    // Doubling copies: a few calls however many rows.
    for (std::size_t have = unit.size(); have < data.size(); have *= 2)
        std::memcpy(data.data() + have, data.data(), std::min(have, data.size() - have));
    return data;
}

} // namespace

std::vector<std::uint8_t>& patternTracks(Conversion& c, int k, int p) {
    ConvMachine& m = c.machines[static_cast<std::size_t>(k)];
    // Negative row or track counts count as zero, giving an empty pattern.
    const std::size_t rows = static_cast<std::size_t>(std::max(c.patterns[static_cast<std::size_t>(p)].rows, 0));
    return made(c, m.trackData[static_cast<std::size_t>(p)], m.emptyCell,
                rows * static_cast<std::size_t>(std::max(m.tracks, 0)));
}

std::vector<std::uint8_t>& patternGlobals(Conversion& c, int k, int p) {
    ConvMachine& m = c.machines[static_cast<std::size_t>(k)];
    const std::size_t rows = static_cast<std::size_t>(std::max(c.patterns[static_cast<std::size_t>(p)].rows, 0));
    return made(c, m.globalData[static_cast<std::size_t>(p)], m.emptyGlobal, rows);
}

} // namespace m2quom

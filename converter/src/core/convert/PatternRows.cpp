/*
 * Serialises a machine's rows of one pattern into a SongOut, taking bytes from the conversion's
 * track and global buffers. Where a pattern's buffer was never filled, it writes the machine's
 * empty cell or empty global row instead. write_pattern_rows sends machine 0 to masterRows and
 * every other index to generatorRows. pattern_rows runs it twice: first into a SongOut with no
 * buffer to learn the size from its position, then into a vector of exactly that size.
 */
#include "core/convert/PatternRows.h"

#include "core/song/SongFormat.h"

namespace m2quom {

namespace {

void masterRows(const Conversion& c, SongOut& out, int p, int from, int count) {
    const ConvMachine& m = c.machines[0];
    const int rows = c.patterns[static_cast<std::size_t>(p)].rows;
    const std::size_t n = static_cast<std::size_t>(count);
    const auto& data = m.trackData[static_cast<std::size_t>(p)];
    for (int t = 0; t < m.tracks; ++t) {
        // Each master track is preceded by its 1-based number as a 16-bit value.
        out.u16(static_cast<std::uint16_t>(t + 1));
        // An empty buffer means the pattern was never written, so n empty cells take its place.
        if (data.empty())
            out.repeat(m.emptyCell, n);
        else
            out.block(data.data() + (static_cast<std::size_t>(t) * rows + from) * kInputCellBytes,
                      n * kInputCellBytes);
    }
    const auto& global = m.globalData[static_cast<std::size_t>(p)];
    if (global.empty())
        out.repeat(m.emptyGlobal, n);
    else
        out.block(global.data() + static_cast<std::size_t>(from) * kMasterGlobalBytes, n * kMasterGlobalBytes);
}

void generatorRows(const Conversion& c, SongOut& out, int k, int p, int from, int count) {
    const ConvMachine& m = c.machines[static_cast<std::size_t>(k)];
    const int rows = c.patterns[static_cast<std::size_t>(p)].rows;
    const std::size_t n = static_cast<std::size_t>(count);
    // Global rows are written only when this machine has global bytes and machineCount counts a
    // machine at index 1.
    if (m.globalBytes > 0 && c.machineCount > 1) {
        // The first generator's global rows, unmade ones read as its
        // empty row, past its own bytes as zeros.
        const ConvMachine& first = c.machines[1];
        const auto& global = first.globalData[static_cast<std::size_t>(p)];
        const auto& unit = first.emptyGlobal;
        // made is how many global bytes the pattern has, real or implied: an unmade pattern of 64
        // rows with a 2-byte empty row counts 128.
        const std::size_t made = global.empty() ? static_cast<std::size_t>(rows) * unit.size() : global.size();
        const std::size_t size = n * m.globalBytes;
        const std::size_t at = static_cast<std::size_t>(from) * m.globalBytes;
        if (!global.empty() && at + size <= made) {
            out.block(global.data() + at, size);
        } else if (global.empty() && !unit.empty() && at % unit.size() == 0 && size % unit.size() == 0 &&
                   at + size <= made) {
            out.repeat(unit, size / unit.size());
        } else {
            // For example, with unit size 2, globalBytes 3, from 1 and count 2, at is 3 and size
            // is 6, which are not whole units, so bytes 3..8 come from unit[j % 2] below made and
            // are 0 beyond it.
            for (std::size_t i = 0; i < size; ++i) {
                const std::size_t j = at + i;
                out.u8(j >= made ? 0 : !global.empty() ? global[j] : unit[j % unit.size()]);
            }
        }
    }
    const auto& data = m.trackData[static_cast<std::size_t>(p)];
    for (int t = 0; t < m.tracks; ++t) {
        if (data.empty())
            out.repeat(m.emptyCell, n);
        else
            out.block(data.data() + (static_cast<std::size_t>(t) * rows + from) * m.rowBytes, n * m.rowBytes);
    }
}

} // namespace

void write_pattern_rows(const Conversion& c, SongOut& out, int k, int p, int from, int count) {
    if (k == 0)
        masterRows(c, out, p, from, count);
    else
        generatorRows(c, out, k, p, from, count);
}

std::vector<std::uint8_t> pattern_rows(const Conversion& c, int k, int p, int from, int count) {
    SongOut counter;
    write_pattern_rows(c, counter, k, p, from, count);
    std::vector<std::uint8_t> bytes(counter.position);
    SongOut out(bytes.data(), bytes.size());
    write_pattern_rows(c, out, k, p, from, count);
    return bytes;
}

} // namespace m2quom

/*
 * Writes one track row into a machine's pattern data, either as the plain five tracker bytes or in
 * an alternate generator's own layout. fill_cell builds the bytes. put_pattern_cell and
 * put_pattern_effect find the target row through rowAtCursors, from the conversion's machine,
 * pattern, track and row cursors. rowAtCursors returns nullptr for any cursor out of range, and
 * the write is then dropped.
 */
#include "core/convert/PatternCells.h"

#include "core/convert/ModelSetUp.h"

#include <algorithm>
#include <cstring>

namespace m2quom {

void fill_cell(const Conversion& conv, const ConvMachine& m, std::uint8_t* row, std::uint8_t note, std::uint8_t wave,
               std::uint8_t volume, std::uint8_t effect, std::uint8_t data) {
    if (!conv.alternateGenerator()) {
        const std::uint8_t bytes[5] = {note, wave, volume, effect, data};
        // Only the first rowBytes bytes are copied, capped at five: a machine with rowBytes 3 gets
        // note, wave and volume but no effect or data.
        std::memcpy(row, bytes, static_cast<std::size_t>(std::clamp(m.rowBytes, 0, 5)));
        return;
    }
    const MachineCatalogEntry& g = *conv.generator;
    for (int i = 0; i < m.rowBytes; ++i) {
        const std::size_t at = static_cast<std::size_t>(g.globalBytes + i);
        // The generator's defaults start with its global bytes, so its track row begins at offset
        // globalBytes; bytes past the end of the defaults become 0.
        row[i] = at < g.secondDefaults.size() ? g.secondDefaults[at] : 0;
    }
    auto place = [&](int position, std::uint8_t value) {
        // Positions are 1-based; a position of 0 or beyond rowBytes drops the value, and effect
        // and data are never placed in this layout.
        if (position >= 1 && position <= m.rowBytes)
            row[position - 1] = value;
    };
    place(g.notePosition, note);
    place(g.wavePosition, wave);
    place(g.volumePosition, volume);
}

namespace {

// The track row at the conversion's cursors; nullptr where they name none.
std::uint8_t* rowAtCursors(Conversion& conv) {
    // Machine 0 is never a target here; valid machine cursors start at 1.
    if (conv.curMachine < 1 || conv.curMachine >= static_cast<int>(conv.machines.size()))
        return nullptr;
    ConvMachine& m = conv.machines[conv.curMachine];
    if (conv.curPattern < 0 || conv.curPattern >= static_cast<int>(m.trackData.size()))
        return nullptr;
    const int rows = conv.patterns[conv.curPattern].rows;
    if (conv.curTrack < 0 || conv.curTrack >= m.tracks || conv.curRow < 0 || conv.curRow >= rows)
        return nullptr;
    return patternTracks(conv, conv.curMachine, conv.curPattern).data() +
           (static_cast<std::size_t>(conv.curTrack) * rows + conv.curRow) * m.rowBytes;
}

} // namespace

void put_pattern_cell(Conversion& conv, std::uint8_t note, std::uint8_t wave, std::uint8_t volume,
                      std::uint8_t effect, std::uint8_t data) {
    if (std::uint8_t* row = rowAtCursors(conv))
        fill_cell(conv, conv.machines[conv.curMachine], row, note, wave, volume, effect, data);
}

void put_pattern_effect(Conversion& conv, std::uint8_t effect, std::uint8_t data) {
    std::uint8_t* row = rowAtCursors(conv);
    // Only tracker rows of at least five bytes have effect and data slots, at bytes 3 and 4.
    if (row == nullptr || conv.alternateGenerator() || conv.machines[conv.curMachine].rowBytes < 5)
        return;
    row[3] = effect;
    row[4] = data;
}

} // namespace m2quom

#include "core/convert/PatternCells.h"

#include "core/convert/ModelSetUp.h"

#include <algorithm>
#include <cstring>

namespace m2quom {

void fill_cell(const Conversion& conv, const ConvMachine& m, std::uint8_t* row, std::uint8_t note, std::uint8_t wave,
               std::uint8_t volume, std::uint8_t effect, std::uint8_t data) {
    if (!conv.alternateGenerator()) {
        const std::uint8_t bytes[5] = {note, wave, volume, effect, data};
        std::memcpy(row, bytes, static_cast<std::size_t>(std::clamp(m.rowBytes, 0, 5)));
        return;
    }
    const MachineCatalogEntry& g = *conv.generator;
    for (int i = 0; i < m.rowBytes; ++i) {
        const std::size_t at = static_cast<std::size_t>(g.globalBytes + i);
        row[i] = at < g.secondDefaults.size() ? g.secondDefaults[at] : 0;
    }
    auto place = [&](int position, std::uint8_t value) {
        if (position >= 1 && position <= m.rowBytes)
            row[position - 1] = value;
    };
    place(g.notePosition, note);
    place(g.wavePosition, wave);
    place(g.volumePosition, volume);
}

void put_pattern_cell(Conversion& conv, std::uint8_t note, std::uint8_t wave, std::uint8_t volume,
                      std::uint8_t effect, std::uint8_t data) {
    if (conv.curMachine < 1 || conv.curMachine >= static_cast<int>(conv.machines.size()))
        return;
    ConvMachine& m = conv.machines[conv.curMachine];
    if (conv.curPattern < 0 || conv.curPattern >= static_cast<int>(m.trackData.size()))
        return;
    const int rows = conv.patterns[conv.curPattern].rows;
    if (conv.curTrack < 0 || conv.curTrack >= m.tracks || conv.curRow < 0 || conv.curRow >= rows)
        return;
    std::uint8_t* row = patternTracks(conv, conv.curMachine, conv.curPattern).data() +
                        (static_cast<std::size_t>(conv.curTrack) * rows + conv.curRow) * m.rowBytes;
    fill_cell(conv, m, row, note, wave, volume, effect, data);
}

} // namespace m2quom

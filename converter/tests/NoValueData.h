// The tracker rows of a converted model that hold an effect with data 255:
// that byte is the tracker's "no value", so the effect would do nothing.
#pragma once

#include "core/convert/ConvModel.h"

#include <cstddef>
#include <cstdint>
#include <vector>

inline int effectsWithNoValueData(const m2quom::Conversion& conv) {
    if (conv.alternateGenerator())
        return 0;
    int found = 0;
    auto rowsOf = [&found](const std::uint8_t* rows, std::size_t bytes) {
        for (std::size_t at = 0; at + 5 <= bytes; at += 5)
            found += rows[at + 3] != 0 && rows[at + 4] == 0xFF;
    };
    for (std::size_t k = 1; k < conv.machines.size(); ++k) {
        const m2quom::ConvMachine& m = conv.machines[k];
        if (m.rowBytes != 5)
            continue;
        for (const auto& tracks : m.trackData)
            rowsOf(tracks.data(), tracks.size());
        // A copy's global rows come before its tracks.
        for (const m2quom::PatternCopy& copy : m.copies) {
            const std::size_t globals = m.globalBytes > 0 ? static_cast<std::size_t>(copy.rows) * m.globalBytes : 0;
            if (copy.bytes.size() >= globals)
                rowsOf(copy.bytes.data() + globals, copy.bytes.size() - globals);
        }
    }
    return found;
}

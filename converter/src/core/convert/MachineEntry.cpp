/*
 * Builds one machine entry byte by byte through RecordBytes: its name, type, library name,
 * position and a zero word, then attributes and state. The tracker returns early with three fixed
 * attributes, firstGlobal and identical track rows. Every other entry writes attributes (three for
 * the first alternate, none otherwise), its global bytes, then the same track bytes for each
 * track, all taken from firstDefaults and padded with zeros.
 */
#include "core/convert/MachineEntry.h"

#include "core/song/SongRecordWriter.h"

#include <algorithm>

namespace m2quom {

std::vector<std::uint8_t> write_machine_entry(const MachineCatalogEntry& g, int catalogIndex, int tracks, float x,
                                              float y, const std::string& name, std::uint8_t firstGlobal) {
    std::vector<std::uint8_t> bytes;
    // Room for the largest entry at once rather than growing into it.
    const std::size_t perTrack = static_cast<std::size_t>(std::max(g.trackBytes, 5));
    bytes.reserve(name.size() + g.libraryName.size() + 96 + static_cast<std::size_t>(std::max(g.globalBytes, 0)) +
                  static_cast<std::size_t>(std::max(tracks, 0)) * perTrack);
    RecordBytes out(bytes);
    out.name(name);
    out.u8(static_cast<std::uint8_t>(g.type));
    out.name(g.libraryName);
    out.f32(x);
    out.f32(y);
    out.u32(0);
    if (catalogIndex == kCatalogTracker) {
        out.u16(3);
        out.name("Ramp Time (ms)");
        out.u32(1);
        out.name("Interpolation");
        out.u32(1);
        out.name("Envelope Length");
        out.u32(500);
        out.u8(firstGlobal);
        out.u16(static_cast<std::uint16_t>(tracks));
        for (int t = 0; t < tracks; ++t)
            for (std::uint8_t b : {0, 0, 0xFF, 0, 0})
                out.u8(b);
        return bytes;
    }
    if (catalogIndex == kCatalogFirstAlternate) {
        out.u16(3);
        out.name("Dynamic Channels");
        out.u32(4);
        out.name("Default Volume");
        out.u32(128);
        out.name("Track available at (dB)");
        // Stored as the two's-complement word of -40.
        out.u32(static_cast<std::uint32_t>(-40));
    } else {
        out.u16(0);
    }
    const auto& d = g.firstDefaults;
    // Globals come from the front of the default set, and each track repeats the bytes that follow
    // them. With globalBytes 2 and trackBytes 3, every track gets d[2..4].
    for (std::size_t i = 0; i < static_cast<std::size_t>(g.globalBytes); ++i)
        out.u8(i < d.size() ? d[i] : 0);
    out.u16(static_cast<std::uint16_t>(tracks));
    for (int t = 0; t < tracks; ++t)
        for (int i = 0; i < g.trackBytes; ++i) {
            const std::size_t at = static_cast<std::size_t>(g.globalBytes + i);
            out.u8(at < d.size() ? d[at] : 0);
        }
    return bytes;
}

} // namespace m2quom

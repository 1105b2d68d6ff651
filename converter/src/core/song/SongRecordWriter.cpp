/*
 * Appends song records to a caller-owned byte vector in the order and widths the song reader
 * consumed them, so the bytes of a section can be rebuilt. The record writers call the primitive
 * writers, which put integers lowest byte first, names with a trailing 0 byte and floats as their
 * raw bit pattern.
 */
#include "core/song/SongRecordWriter.h"

#include "core/song/SongFormat.h"

#include <cstring>

namespace m2quom {

void RecordBytes::u16(std::uint16_t v) { uint(v, 2); }

void RecordBytes::u32(std::uint32_t v) { uint(v, 4); }

void RecordBytes::f32(float v) {
    std::uint32_t bits;
    // The float's bit pattern is copied into an integer so that it goes out byte for byte, with no
    // numeric conversion.
    std::memcpy(&bits, &v, sizeof bits);
    u32(bits);
}

void RecordBytes::uint(std::uint32_t v, int width) {
    // Lowest byte first: 0x1234 in width 2 becomes 0x34, 0x12. A width below 4 drops the higher
    // bytes.
    for (int b = 0; b < width; ++b)
        out_.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
}

void RecordBytes::name(const std::string& text) {
    out_.insert(out_.end(), text.begin(), text.end());
    out_.push_back(0);
}

void RecordBytes::songHead(std::uint32_t sections) {
    bytes(reinterpret_cast<const std::uint8_t*>(kSongMagic), kSongMagicBytes);
    u32(sections);
}

void RecordBytes::directoryEntry(int number, std::uint32_t offset, std::uint32_t length) {
    bytes(reinterpret_cast<const std::uint8_t*>(sectionId(number)), 4);
    u32(offset);
    u32(length);
}

void RecordBytes::machine(const MachineRecord& m) {
    name(m.name);
    u8(m.type);
    // Only a machine whose type differs from the master's gets its library name, as MachineRecord
    // notes.
    if (m.type != kMasterMachineType)
        name(m.library);
    f32(m.x);
    f32(m.y);
    // Each variable block is preceded by its length or count so that a reader can size it before
    // reading.
    u32(static_cast<std::uint32_t>(m.data.size()));
    bytes(m.data);
    u16(static_cast<std::uint16_t>(m.attributes.size()));
    for (const auto& [attribute, value] : m.attributes) {
        name(attribute);
        u32(value);
    }
    bytes(m.state);
    u16(m.tracks);
    bytes(m.trackState);
}

void RecordBytes::connection(const ConnectionRecord& c) {
    u16(c.source);
    u16(c.destination);
    u16(c.amp);
    u16(c.pan);
}

void RecordBytes::patterns(const MachinePatterns& block) {
    u16(static_cast<std::uint16_t>(block.patterns.size()));
    u16(block.tracks);
    for (const PatternRecord& p : block.patterns) {
        name(p.name);
        u16(p.rows);
        for (const InputColumnRecord& column : p.inputs) {
            u16(column.source);
            bytes(column.cells);
        }
        bytes(p.global);
        bytes(p.tracks);
    }
}

void RecordBytes::track(const SequenceTrackRecord& t) {
    u16(t.machine);
    u32(static_cast<std::uint32_t>(t.events.size()));
    // A track without events ends after its count. The two width bytes are written only when there
    // are events, which is when positionBytes is nonzero.
    if (t.events.empty())
        return;
    u8(t.positionBytes);
    u8(t.valueBytes);
    for (const SequenceEvent& e : t.events) {
        // Each event uses the track's widths. With positionBytes 2, position 0x0102 is written as
        // 0x02, 0x01.
        uint(e.position, t.positionBytes);
        uint(e.value, t.valueBytes);
    }
}

} // namespace m2quom

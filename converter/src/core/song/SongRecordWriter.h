// Writes song file records back as bytes, in the layout they were read in.
#pragma once

#include "core/song/SongFormat.h"
#include "core/song/SongRecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace m2quom {

class RecordBytes {
public:
    explicit RecordBytes(std::vector<std::uint8_t>& out) : out_(out) {}

    void u8(std::uint8_t v) { out_.push_back(v); }
    void u16(std::uint16_t v);
    void u32(std::uint32_t v);
    void f32(float v);
    // Little-endian in `width` bytes.
    void uint(std::uint32_t v, int width);
    // With its terminating 0 byte.
    void name(const std::string& text);
    void bytes(const std::vector<std::uint8_t>& block) { out_.insert(out_.end(), block.begin(), block.end()); }
    void bytes(const std::uint8_t* data, std::size_t size) { out_.insert(out_.end(), data, data + size); }

    // The header's start: the magic and the section count.
    void songHead(std::uint32_t sections);
    // One entry of the header's directory: section number, offset, length.
    void directoryEntry(int number, std::uint32_t offset, std::uint32_t length);

    void machine(const MachineRecord& m);
    void connection(const ConnectionRecord& c);
    // The block of one machine in "PATT": its pattern count, tracks, patterns.
    void patterns(const MachinePatterns& block);
    void track(const SequenceTrackRecord& t);

private:
    std::vector<std::uint8_t>& out_;
};

} // namespace m2quom

// A machine's own saved block, as its plug-in reads and writes it.
#pragma once

#include <quom/MachineInterface.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace songfile {

// Reads inside the block only: a read of n bytes copies them when at least
// n remain, and nothing (staying put) when fewer remain or n <= 0.
class CBlockDataReader final : public CMachineDataReader {
public:
    CBlockDataReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    void Read(void* dst, int n) override;
    size_t Position() const { return m_position; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
};

// Collects what a plug-in writes; n <= 0 writes nothing. A block that
// outgrows what a song file can store marks itself too large.
class CBlockDataWriter final : public CMachineDataWriter {
public:
    static constexpr size_t MaxBytes = 0x7FFFFFFF;

    void Write(const void* src, int n) override;
    const std::vector<uint8_t>& Data() const { return m_data; }
    bool TooLarge() const { return m_tooLarge; }

private:
    std::vector<uint8_t> m_data;
    bool m_tooLarge = false;
};

}  // namespace songfile

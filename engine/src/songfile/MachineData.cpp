/*
 * Implements the bounded reader and the growing writer for a machine plug-in's saved block. The
 * reader copies only whole requests from its fixed buffer. The writer appends bytes and sets a
 * too-large flag at the cap or on allocation failure; after that it ignores all further writes.
 */
#include "songfile/MachineData.h"

#include <cstring>
#include <new>

namespace songfile {

void CBlockDataReader::Read(void* dst, int n)
{
    // Subtracting the position from the size, rather than adding n to the position, cannot
    // overflow, because the position never passes the size.
    if (n <= 0 || dst == nullptr || m_size - m_position < static_cast<size_t>(n))
        return;
    std::memcpy(dst, m_data + m_position, static_cast<size_t>(n));
    m_position += static_cast<size_t>(n);
}

void CBlockDataWriter::Write(const void* src, int n)
{
    if (n <= 0 || src == nullptr || m_tooLarge)
        return;
    if (MaxBytes - m_data.size() < static_cast<size_t>(n)) {
        m_tooLarge = true;
        return;
    }
    try {
        const auto* bytes = static_cast<const uint8_t*>(src);
        m_data.insert(m_data.end(), bytes, bytes + n);
    } catch (const std::bad_alloc&) {
        m_tooLarge = true;
    }
}

}  // namespace songfile

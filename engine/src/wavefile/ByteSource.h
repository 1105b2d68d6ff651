// The bytes of a wave file, from disk or from memory (the clipboard), read
// at any offset. Every read is checked against the size measured at open.
#pragma once

#include <cstddef>
#include <cstdint>

class CByteSource {
public:
    CByteSource() = default;
    ~CByteSource();
    CByteSource(const CByteSource&) = delete;
    CByteSource& operator=(const CByteSource&) = delete;

    // Opens a regular file for reading; a FIFO or device is refused before
    // anything could block on it.
    bool OpenFile(const char* path);
    // Reads bytes held by the caller, who keeps them alive while open.
    void OpenMemory(const void* data, size_t size);
    void Close();

    bool IsOpen() const { return m_open; }
    uint64_t Size() const { return m_size; }
    // Copies exactly n bytes from offset; false, copying nothing useful,
    // when they are not all there or the file cannot be read.
    bool ReadAt(uint64_t offset, void* dst, size_t n) const;

private:
    int m_fd = -1;
    const uint8_t* m_memory = nullptr;
    uint64_t m_size = 0;
    bool m_open = false;
};

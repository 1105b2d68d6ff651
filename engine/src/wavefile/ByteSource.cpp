/*
 * Gives one read-at-offset interface over either a file descriptor or a caller's memory block,
 * chosen by m_fd: a non-negative descriptor means reads through pread, otherwise memcpy from
 * m_memory. Each open first calls Close, so the two modes never mix, and the size fixed at open
 * bounds every ReadAt.
 */
#include "wavefile/ByteSource.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CByteSource::~CByteSource() { Close(); }

bool CByteSource::OpenFile(const char* path) {
    Close();
    if (path == nullptr)
        return false;
    // O_NONBLOCK keeps the open itself from waiting on a FIFO.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    // Only a regular file passes, and the descriptor is closed on each refusal so that it is not
    // left open.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        close(fd);
        return false;
    }
    m_fd = fd;
    m_size = static_cast<uint64_t>(st.st_size);
    m_open = true;
    return true;
}

void CByteSource::OpenMemory(const void* data, size_t size) {
    Close();
    m_memory = static_cast<const uint8_t*>(data);
    // A null block opens with size 0, so every nonempty read of it fails.
    m_size = data != nullptr ? size : 0;
    m_open = true;
}

void CByteSource::Close() {
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    m_memory = nullptr;
    m_size = 0;
    m_open = false;
}

bool CByteSource::ReadAt(uint64_t offset, void* dst, size_t n) const {
    // Written as n > m_size - offset so that offset + n is never computed and cannot overflow:
    // with offset 10 and size 10, n 0 passes and n 1 fails.
    if (!m_open || offset > m_size || n > m_size - offset)
        return false;
    if (n == 0)
        return true;
    if (m_fd < 0) {
        std::memcpy(dst, m_memory + offset, n);
        return true;
    }
    auto* out = static_cast<uint8_t*>(dst);
    while (n > 0) {
        // pread may return fewer bytes than asked, so the loop advances by what it got and asks
        // again for the rest.
        const ssize_t got = pread(m_fd, out, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;  // an error, or the file shrank since it was opened
        out += got;
        offset += static_cast<uint64_t>(got);
        n -= static_cast<size_t>(got);
    }
    return true;
}

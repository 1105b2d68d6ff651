/*
 * Writes to a descriptor through a stdio stream and keeps the first error. Adopt or OpenExisting
 * take the descriptor. Write, Seek and SeekToEnd do nothing once an error is held. Close flushes,
 * syncs and reports whether every step succeeded, and Abandon, run by the destructor, closes
 * without checking.
 */
#include <platform/CheckedFile.h>

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

CheckedFile::~CheckedFile() { Abandon(); }

// Only the first error is kept, so the reason reported is the one that started the failure; an
// error of 0 (a call that set no errno) becomes EIO.
void CheckedFile::Fail(int error) {
    if (m_error == 0)
        m_error = error != 0 ? error : EIO;
}

bool CheckedFile::Adopt(int fd) {
    Abandon();
    // A newly adopted descriptor starts clean: an error held for the previous stream is not
    // carried over.
    m_error = 0;
    m_stream = fdopen(fd, "wb");
    if (m_stream == nullptr) {
        Fail(errno);
        // The descriptor is closed even when fdopen fails, so the caller must never close it after
        // calling Adopt.
        close(fd);
        return false;
    }
    return true;
}

bool CheckedFile::OpenExisting(const char* path) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        Abandon();
        m_error = errno != 0 ? errno : EIO;
        return false;
    }
    return Adopt(fd);
}

bool CheckedFile::Write(const void* data, size_t n) {
    if (m_stream == nullptr) {
        Fail(EBADF);
        return false;
    }
    if (Failed())
        return false;
    if (n == 0)
        return true;
    // errno is cleared so that a short write that sets no errno is still reported, as EIO, through
    // Fail.
    errno = 0;
    if (fwrite(data, 1, n, m_stream) != n) {
        Fail(errno);
        return false;
    }
    return true;
}

bool CheckedFile::Seek(uint64_t position) {
    if (m_stream == nullptr) {
        Fail(EBADF);
        return false;
    }
    if (Failed())
        return false;
    if (position > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) {
        Fail(EOVERFLOW);
        return false;
    }
    errno = 0;
    if (fseeko(m_stream, static_cast<off_t>(position), SEEK_SET) != 0) {
        Fail(errno);
        return false;
    }
    return true;
}

bool CheckedFile::SeekToEnd() {
    if (m_stream == nullptr) {
        Fail(EBADF);
        return false;
    }
    if (Failed())
        return false;
    errno = 0;
    if (fseeko(m_stream, 0, SEEK_END) != 0) {
        Fail(errno);
        return false;
    }
    return true;
}

bool CheckedFile::Close() {
    if (m_stream == nullptr) {
        Fail(EBADF);
        return false;
    }
    FILE* stream = m_stream;
    // The stream is dropped before flushing, so a failed Close is never followed by a second
    // fclose from Abandon or the destructor.
    m_stream = nullptr;
    errno = 0;
    if (fflush(stream) != 0)
        Fail(errno);
    // Only a file that reached the disk counts as written.
    if (!Failed() && fsync(fileno(stream)) != 0)
        Fail(errno);
    errno = 0;
    if (fclose(stream) != 0)
        Fail(errno);
    return !Failed();
}

void CheckedFile::Abandon() {
    if (m_stream == nullptr)
        return;
    fclose(m_stream);
    m_stream = nullptr;
}

}  // namespace platform

// A buffered output file whose every operation is checked.
//
// The first failure is kept (with its errno) and every later operation
// fails too, so a writer may check once at the end; Close() is the final
// word: it reports a failure of any earlier write, of the flush, of the
// sync to disk and of the close itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace platform {

class CheckedFile {
public:
    CheckedFile() = default;
    ~CheckedFile();
    CheckedFile(const CheckedFile&) = delete;
    CheckedFile& operator=(const CheckedFile&) = delete;

    // Takes over an open, writable descriptor.
    bool Adopt(int fd);
    // Opens an existing file or device for writing without truncating it.
    bool OpenExisting(const char* path);

    bool Write(const void* data, size_t n);
    bool Seek(uint64_t position);
    bool SeekToEnd();

    // Flushes, syncs to disk and closes; true only when everything done on
    // the file since it was opened succeeded.
    bool Close();
    // Closes without caring for the outcome (the contents are given up).
    void Abandon();

    bool IsOpen() const { return m_stream != nullptr; }
    bool Failed() const { return m_error != 0; }
    // errno of the first failure, 0 when none.
    int Error() const { return m_error; }

private:
    void Fail(int error);

    FILE* m_stream = nullptr;
    int m_error = 0;
};

}  // namespace platform

// Replaces a file as a whole or not at all.
//
// Everything is written into a temporary file in the target's folder; only
// when it was written, synced to disk and closed without any error is it
// renamed over the target. On any failure, and when the object goes away
// without Commit(), the temporary is removed and the target stays as it was.
//
// A target the user protected against writing is refused (EACCES). A
// symbolic link stays a link: the file it points to is replaced, or made.
// Temporaries ".<name>.<pid>.<n>.tmp" of the same target left by saves
// whose process no longer exists are removed.
#pragma once

#include "song/CheckedFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CAtomicFile {
public:
    CAtomicFile() = default;
    ~CAtomicFile();
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    // Creates the temporary for target; false when the folder takes none.
    bool Create(const std::string& target);

    bool Write(const void* data, size_t n) { return m_file.Write(data, n); }
    bool Seek(uint64_t position) { return m_file.Seek(position); }
    bool SeekToEnd() { return m_file.SeekToEnd(); }

    // Closes the temporary and renames it over the target; on failure the
    // temporary is removed.
    bool Commit();
    // Gives the new contents up; the target is untouched.
    void Discard();

    bool IsOpen() const { return m_file.IsOpen(); }
    bool Failed() const { return m_file.Failed() || m_error != 0; }
    // errno of the first failure, 0 when none.
    int Error() const { return m_file.Error() != 0 ? m_file.Error() : m_error; }
    const std::string& TemporaryPath() const { return m_tempPath; }

private:
    CCheckedFile m_file;
    std::string m_target;
    std::string m_tempPath;
    int m_error = 0;
};

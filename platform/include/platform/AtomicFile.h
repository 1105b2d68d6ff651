// Replaces a file as a whole or not at all; the one writer of the studio's
// song files and of the converter's outputs.
//
// Everything is written into a temporary file in the target's folder; only
// when it was written, synced to disk and closed without any error is it
// renamed over the target. On any failure, and when the object goes away
// without Commit(), the temporary is removed and the target stays as it was.
//
// What the target holds decides:
//   - a file the user protected against writing is refused (EACCES);
//   - a symbolic link stays a link: the file it points to is replaced, or
//     made when it does not exist yet; links in a circle are refused (ELOOP);
//   - a directory (EISDIR), a device, a FIFO or a socket is refused and left
//     alone.
// A replaced file keeps its mode, and its owner and group where this
// process may give them (see Notice()).
// Temporaries of the same target left by writers whose process no longer
// exists are removed. A temporary's name always fits the file system's
// 255-byte limit (see TemporaryPrefix).
//
// Needs nothing but the C library, so that programs that share no other
// code can link it.
#pragma once

#include <platform/CheckedFile.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary for target; false, with Error(), when the target
    // is refused or the folder takes no temporary.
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
    // The first failure in words, for the line after "Can't open" or
    // "Can't write"; empty when none.
    std::string Reason() const;
    const std::string& TemporaryPath() const { return m_tempPath; }
    // Set by Create() when the file replaced belongs to another owner or
    // group that this process may not give the new file: one line saying
    // what could not be kept and whose the file is now, for the writer to
    // show once the file is in place. Empty when everything was kept.
    const std::string& Notice() const { return m_notice; }

    // ".<name>." for a target named name: every temporary of that target
    // begins so and goes on with "<pid>.<n>.tmp". A name too long to leave
    // room for the rest is cut and marked with a hash of the whole name, so
    // the temporary still fits and still belongs to its target alone.
    static std::string TemporaryPrefix(const std::string& name);

private:
    CheckedFile m_file;
    std::string m_target;
    std::string m_tempPath;
    std::string m_notice;
    int m_error = 0;
    bool m_special = false;  // refused: a device, FIFO or socket
};

}  // namespace platform

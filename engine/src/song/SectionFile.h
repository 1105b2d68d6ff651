// The container of a song file: a fixed header with a directory of up to 31
// named sections, followed by the sections' bytes, back to back.
//
//   0    "Quom"
//   4    u32 number of directory entries in use (0..31)
//   8    31 entries of {4-byte id, u32 offset, u32 size}, unused ones zero
//   380  the sections, in the order they were written
//
// All integers are little-endian. The container knows nothing of what the
// sections hold.
//
// Writing replaces the file as a whole: the bytes go into a temporary file
// beside it, and only Close() puts it in place, after every write, the sync
// to disk and the close succeeded. A file object that goes away without a
// successful Close() leaves the previous file untouched.
//
// Reading checks the header against the file before anything is read, and
// keeps every read inside the section it belongs to.
#pragma once

#include <platform/AtomicFile.h>

#include <cstddef>
#include <cstdint>
#include <string>

struct CSectionEntry {
    char id[4];
    uint32_t offset;
    uint32_t size;
};

class CSectionFile {
public:
    static constexpr int MaxSections = 31;
    static constexpr uint32_t EntrySize = 12;
    static constexpr uint32_t HeaderSize = 8 + MaxSections * EntrySize;  // 380

    CSectionFile();
    ~CSectionFile();
    CSectionFile(const CSectionFile&) = delete;
    CSectionFile& operator=(const CSectionFile&) = delete;

    // Opens a song file for writing (its replacement, see above) or for
    // reading. On failure Message() says why: "Can't open '<path>'" or
    // "Invalid file" with the path on its second line.
    bool Open(const char* path, bool write);
    // Reads a container held in memory; data must outlive the object.
    bool OpenMemory(const void* data, size_t size);

    // Writing: starts a new section at the end of the file. Reading: goes to
    // the first byte of the first section with that id; false when none.
    bool BeginSection(const char id[4]);
    // Appends n bytes to the section being written.
    bool Write(const void* data, int n);
    // Reads the next n bytes of the current section and returns how many
    // were read. Asking for more than the section still holds reads what is
    // left, zeroes the rest of data and fails.
    int Read(void* data, int n);
    // Writing: completes the section and rewrites the header.
    bool EndSection();
    // Writing: puts the new file in place; false when anything written went
    // wrong, in which case the previous file is kept. Reading: closes.
    bool Close();

    bool IsOpen() const { return m_open; }
    bool IsWriting() const { return m_writing; }
    // A write or read failed since Open.
    bool Failed() const { return m_failed; }
    const std::string& Message() const { return m_message; }
    // After a Close() that put the file in place: what of the old file's
    // owner and group it could not keep ("Saved '<path>'" and the reason),
    // empty when it kept them.
    const std::string& Notice() const { return m_notice; }

    uint32_t SectionCount() const { return m_sectionCount; }
    const CSectionEntry& Entry(int index) const { return m_directory[index]; }
    // Reading: bytes left in the current section.
    uint32_t SectionRemaining() const;

private:
    bool OpenForWriting(const char* path);
    bool ReadHeader();
    bool ReadAt(uint64_t position, void* data, size_t n);
    bool WriteHeader();
    void Reset();
    void FailWrite();
    bool Invalid();
    std::string InvalidMessage() const;

    uint32_t m_sectionCount = 0;
    CSectionEntry m_directory[MaxSections] = {};
    platform::AtomicFile m_out;
    int m_fd = -1;                       // file being read
    const uint8_t* m_memory = nullptr;   // or memory being read
    uint64_t m_size = 0;                 // of what is read
    uint64_t m_end = 0;                  // end of what is written
    uint64_t m_position = 0;             // reading: within the current section
    uint64_t m_sectionEnd = 0;
    std::string m_path;
    std::string m_message;
    std::string m_notice;
    bool m_writing = false;
    bool m_open = false;
    bool m_inSection = false;
    bool m_failed = false;
};

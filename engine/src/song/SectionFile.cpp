/*
 * Reads and writes the sectioned song container. Writing goes through m_out into a replacement
 * file. Reading uses pread on a descriptor or copies from a memory block. Open and OpenMemory both
 * start with Reset, and reading then goes through ReadHeader, which loads the directory and
 * rejects any header whose sections fall outside the file or overlap. BeginSection, Read and
 * EndSection work on one section at a time, bounded by m_position and m_sectionEnd. When writing,
 * each section is appended at m_end and the header is rewritten after it; Close commits the file
 * or discards it. m_failed and m_message record the first failure.
 */
#include "song/SectionFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char Magic[4] = {'Q', 'u', 'o', 'm'};
// The largest value the 32-bit offset and size fields can hold; writing refuses to go past it.
constexpr uint64_t MaxOffset = std::numeric_limits<uint32_t>::max();

// Little-endian: 0x01020304 is stored as the bytes 04 03 02 01, and GetU32 reads it back.
void PutU32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// "<text>", and the system's reason on the line after it when there is one.
std::string WithReason(const std::string& text, const std::string& reason) {
    return reason.empty() ? text : text + "\n" + reason;
}

uint32_t GetU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

CSectionFile::CSectionFile() = default;

CSectionFile::~CSectionFile() { Reset(); }

// Discarding m_out first removes an unfinished replacement. Reset also clears m_message, so
// callers that need the message set it afterwards (Open) or save it first (Close).
void CSectionFile::Reset() {
    m_out.Discard();
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    m_memory = nullptr;
    m_size = m_end = m_position = m_sectionEnd = 0;
    m_sectionCount = 0;
    std::memset(m_directory, 0, sizeof m_directory);
    m_writing = m_open = m_inSection = m_failed = false;
    m_message.clear();
    m_notice.clear();
    m_path.clear();
}

bool CSectionFile::Open(const char* path, bool write) {
    Reset();
    // A null path is treated as an empty string.
    m_path = path != nullptr ? path : "";
    if (write)
        return OpenForWriting(m_path.c_str());

    m_fd = open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    std::string reason;
    if (m_fd < 0 || fstat(m_fd, &st) != 0)
        reason = std::strerror(errno);
    else if (S_ISDIR(st.st_mode))
        reason = std::strerror(EISDIR);
    else if (!S_ISREG(st.st_mode))
        reason = "Not a regular file";
    if (!reason.empty()) {
        // Reset comes before the message is set because Reset clears m_message.
        Reset();
        m_message = WithReason("Can't open '" + std::string(path != nullptr ? path : "") + "'", reason);
        return false;
    }
    // Every later ReadAt is bounded by this size taken at open time.
    m_size = static_cast<uint64_t>(st.st_size);
    m_open = true;
    return ReadHeader();
}

bool CSectionFile::OpenMemory(const void* data, size_t size) {
    Reset();
    // A null block reads as zero bytes whatever size says, so ReadHeader rejects it as invalid.
    static const uint8_t empty = 0;
    m_memory = data != nullptr ? static_cast<const uint8_t*>(data) : &empty;
    m_size = data != nullptr ? size : 0;
    m_open = true;
    return ReadHeader();
}

bool CSectionFile::OpenForWriting(const char* path) {
    if (!m_out.Create(path)) {
        // path is m_path.c_str() when called from Open, and Reset clears m_path, so the name and
        // m_out's reason are copied first.
        const std::string shown = path;
        const std::string reason = m_out.Reason();
        Reset();
        m_message = WithReason("Can't open '" + shown + "'", reason);
        return false;
    }
    m_writing = true;
    m_open = true;
    // The first section starts at byte 380. The header is written at once with a count of 0.
    m_end = HeaderSize;
    if (!WriteHeader()) {
        FailWrite();
        return false;
    }
    return true;
}

// "Invalid file", and the file's name on the line after it (a block in
// memory has none).
std::string CSectionFile::InvalidMessage() const { return WithReason("Invalid file", m_path); }

// m_path stays set so that InvalidMessage can name the file. With m_open false, every later call
// is refused.
bool CSectionFile::Invalid() {
    m_message = InvalidMessage();
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    m_memory = nullptr;
    m_open = false;
    m_sectionCount = 0;
    std::memset(m_directory, 0, sizeof m_directory);
    return false;
}

bool CSectionFile::ReadHeader() {
    uint8_t header[HeaderSize];
    if (m_size < sizeof Magic || !ReadAt(0, header, sizeof Magic) ||
        std::memcmp(header, Magic, sizeof Magic) != 0)
        return Invalid();
    // The magic is checked with a 4-byte read first, so a short file with the right magic and a
    // file with the wrong magic both end here as invalid.
    if (m_size < HeaderSize || !ReadAt(0, header, HeaderSize))
        return Invalid();
    const uint32_t count = GetU32(header + 4);
    // Entries past count are still loaded below, but they are neither checked nor searched by
    // BeginSection.
    if (count > MaxSections)
        return Invalid();
    for (int i = 0; i < MaxSections; ++i) {
        const uint8_t* p = header + 8 + i * EntrySize;
        std::memcpy(m_directory[i].id, p, 4);
        m_directory[i].offset = GetU32(p + 4);
        m_directory[i].size = GetU32(p + 8);
    }

    // Every section in use must lie between the header and the end of the
    // file, and no two may share bytes.
    CSectionEntry used[MaxSections];
    for (uint32_t i = 0; i < count; ++i) {
        const CSectionEntry& e = m_directory[i];
        // The 64-bit sum cannot wrap: offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10 in 32
        // bits.
        if (e.offset < HeaderSize || uint64_t{e.offset} + e.size > m_size)
            return Invalid();
        used[i] = e;
    }
    // After sorting by offset, an overlap can only be between neighbours. {380,10} then {385,4}
    // fails because 390 > 385, but an empty section {380,0} sorts before {380,10} and passes.
    std::sort(used, used + count, [](const CSectionEntry& a, const CSectionEntry& b) {
        return a.offset != b.offset ? a.offset < b.offset : a.size < b.size;
    });
    for (uint32_t i = 1; i < count; ++i)
        if (uint64_t{used[i - 1].offset} + used[i - 1].size > used[i].offset)
            return Invalid();

    m_sectionCount = count;
    return true;
}

bool CSectionFile::ReadAt(uint64_t position, void* data, size_t n) {
    // The check is written as n > m_size - position so that position + n cannot overflow.
    if (position > m_size || n > m_size - position)
        return false;
    if (m_memory != nullptr) {
        if (n > 0)
            std::memcpy(data, m_memory + position, n);
        return true;
    }
    auto* out = static_cast<uint8_t*>(data);
    while (n > 0) {
        // pread leaves the descriptor's file offset alone. The loop retries after EINTR and
        // continues after short reads.
        const ssize_t got = pread(m_fd, out, n, static_cast<off_t>(position));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;  // an I/O error, or the file shrank under us
        out += got;
        position += static_cast<uint64_t>(got);
        n -= static_cast<size_t>(got);
    }
    return true;
}

bool CSectionFile::WriteHeader() {
    // Zero-filling keeps the unused entries zero. The entry under construction is written as well
    // but lies beyond the count.
    uint8_t header[HeaderSize] = {};
    std::memcpy(header, Magic, sizeof Magic);
    PutU32(header + 4, m_sectionCount);
    for (int i = 0; i < MaxSections; ++i) {
        uint8_t* p = header + 8 + i * EntrySize;
        std::memcpy(p, m_directory[i].id, 4);
        PutU32(p + 4, m_directory[i].offset);
        PutU32(p + 8, m_directory[i].size);
    }
    // This leaves the write position at byte 380, which is why BeginSection seeks back to the end.
    return m_out.Seek(0) && m_out.Write(header, sizeof header);
}

void CSectionFile::FailWrite() {
    // A write the system refused says why; a broken-off section has no
    // reason to give.
    if (!m_failed)
        m_message = WithReason("Can't write '" + m_path + "'", m_out.Reason());
    m_failed = true;
}

bool CSectionFile::BeginSection(const char id[4]) {
    if (!m_open || id == nullptr)
        return false;
    if (m_writing) {
        // A directory holds 31 sections, and a section starts only after the
        // previous one was completed.
        if (m_failed || m_inSection || m_sectionCount >= MaxSections || m_end > MaxOffset ||
            !m_out.SeekToEnd()) {
            FailWrite();
            return false;
        }
        CSectionEntry& e = m_directory[m_sectionCount];
        std::memcpy(e.id, id, 4);
        // The cast cannot truncate because m_end was checked against MaxOffset just above.
        e.offset = static_cast<uint32_t>(m_end);
        e.size = 0;
        m_inSection = true;
        return true;
    }
    // The first entry with a matching id wins, so a later duplicate id can never be reached.
    for (uint32_t i = 0; i < m_sectionCount; ++i) {
        const CSectionEntry& e = m_directory[i];
        if (std::memcmp(e.id, id, 4) == 0) {
            m_position = e.offset;
            m_sectionEnd = uint64_t{e.offset} + e.size;
            m_inSection = true;
            return true;
        }
    }
    // With no section current, Read fails until a BeginSection succeeds.
    m_inSection = false;
    return false;
}

bool CSectionFile::Write(const void* data, int n) {
    if (!m_writing || !m_inSection || m_failed || n < 0 || (n > 0 && data == nullptr)) {
        // In reading mode a Write is refused without marking a failure.
        if (m_writing)
            FailWrite();
        return false;
    }
    // Offsets and sizes are 32-bit in the directory.
    const uint64_t bytes = static_cast<uint64_t>(n);
    // m_end 0xFFFFFFF0 with n 32 would pass MaxOffset, so the write fails; this also keeps each
    // section's size within 32 bits.
    if (m_end + bytes > MaxOffset || !m_out.Write(data, static_cast<size_t>(n))) {
        FailWrite();
        return false;
    }
    m_directory[m_sectionCount].size += static_cast<uint32_t>(n);
    m_end += bytes;
    return true;
}

int CSectionFile::Read(void* data, int n) {
    if (!m_open || m_writing || !m_inSection || n < 0 || (n > 0 && data == nullptr)) {
        m_failed = true;
        return 0;
    }
    const uint64_t left = m_sectionEnd - m_position;
    const size_t want = static_cast<size_t>(n);
    const size_t take = static_cast<size_t>(std::min<uint64_t>(left, want));
    if (!ReadAt(m_position, data, take)) {
        std::memset(data, 0, want);
        m_failed = true;
        m_message = InvalidMessage();
        return 0;
    }
    m_position += take;
    // With 6 bytes left, Read(data, 10) copies 6, zeroes 4, returns 6 and marks the failure.
    if (take < want) {
        // Never into the next section: the rest reads as zeros and the
        // reader learns that the section ended early.
        std::memset(static_cast<uint8_t*>(data) + take, 0, want - take);
        m_failed = true;
        m_message = InvalidMessage();
    }
    return static_cast<int>(take);
}

bool CSectionFile::EndSection() {
    if (!m_open || !m_inSection)
        return false;
    // The section is left whether or not the write succeeds. After a failure it is not counted and
    // the header is not rewritten.
    m_inSection = false;
    if (!m_writing)
        return true;
    if (m_failed)
        return false;
    // Counting first puts the new entry inside the count that WriteHeader stores.
    ++m_sectionCount;
    // The header follows each completed section.
    if (!WriteHeader()) {
        FailWrite();
        return false;
    }
    return true;
}

uint32_t CSectionFile::SectionRemaining() const {
    if (!m_open || m_writing || !m_inSection)
        return 0;
    // Fits in 32 bits because a section's size comes from a u32 field.
    return static_cast<uint32_t>(m_sectionEnd - m_position);
}

bool CSectionFile::Close() {
    if (!m_open)
        return false;
    bool ok = true;
    if (m_writing) {
        // A section left open would be missing from the directory.
        if (m_inSection)
            FailWrite();
        if (m_failed) {
            m_out.Discard();
            ok = false;
        } else if (!m_out.Commit()) {
            FailWrite();
            ok = false;
        }
    }
    // Reset clears these, so they are saved and restored: after Close, Message(), Notice() and
    // Failed() still describe the session while IsOpen() is false.
    const std::string message = m_message;
    const std::string notice =
        ok && m_writing && !m_out.Notice().empty() ? WithReason("Saved '" + m_path + "'", m_out.Notice()) : "";
    const bool failed = m_failed;
    Reset();
    m_message = message;
    m_notice = notice;
    m_failed = failed;
    return ok;
}

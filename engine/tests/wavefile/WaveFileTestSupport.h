// Helpers for the wave file tests: a temporary folder, outside tools that
// make real wave files, a builder of RIFF bytes and a song lock.
#pragma once

#include "graph/SongLock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace wavetest {

using Bytes = std::vector<uint8_t>;

// A lock that can be told to refuse and that counts how deeply it is held; tests check depth is
// back to 0 after a call, and FakeMessages reads it to see whether a message was shown while the
// lock was held.
struct TestLock final : ISongLock {
    // A refused Lock returns false and leaves depth alone, so a caller that gets false owes no
    // Unlock.
    bool Lock() override {
        if (refuse)
            return false;
        ++depth;
        return true;
    }
    // Nothing guards against going below zero, so a negative depth would show an Unlock with no
    // Lock before it.
    void Unlock() override { --depth; }
    bool refuse = false;
    int depth = 0;
};

// A fresh folder for each instance, removed with everything in it when the instance goes out of
// scope.
class TempDir {
public:
    TempDir() {
        // mkdtemp rewrites the trailing XXXXXX inside the buffer it is given, which is why the
        // pattern is a writable std::string passed through data(); if it fails, m_path stays
        // empty.
        std::string pattern = (std::filesystem::temp_directory_path() / "quom-wavefile-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            m_path = pattern;
    }
    ~TempDir() {
        // The error_code overload of remove_all reports failure instead of throwing, so the
        // destructor never throws.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    // Returns a plain string so that dir / "x.wav" can be pasted into shell commands and passed to
    // file calls as it is.
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

inline bool HaveTool(const char* tool) {
    // `command -v` exits with 0 only when the shell can find the tool; its output is thrown away.
    return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command; true when it exits with 0.
inline bool RunShell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Writes the bytes as they are and truncates any older file; a failure to write is not reported.
inline void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file; a file that cannot be opened gives empty Bytes.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void Put16(Bytes& b, uint16_t v) {
    // Little-endian, low byte first: 0x1234 is stored as 34 12.
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

inline void Put32(Bytes& b, uint32_t v) {
    // The low half goes first, so 0x11223344 becomes 44 33 22 11.
    Put16(b, static_cast<uint16_t>(v));
    Put16(b, static_cast<uint16_t>(v >> 16));
}

inline void PutText(Bytes& b, const std::string& text) { b.insert(b.end(), text.begin(), text.end()); }

// One chunk: id, the size it declares (its body's length unless told
// otherwise) and its body, padded after an odd size.
inline Bytes Chunk(const std::string& id, const Bytes& body, int64_t declared = -1) {
    Bytes b;
    PutText(b, id);
    // An explicit declared size lets a test state a size that disagrees with the body, e.g. 1000
    // for a 2-byte body.
    Put32(b, declared < 0 ? static_cast<uint32_t>(body.size()) : static_cast<uint32_t>(declared));
    b.insert(b.end(), body.begin(), body.end());
    // The pad byte follows the body's real size, not the declared one: a 5-byte body gives 4 + 4 +
    // 5 + 1 = 14 bytes with 5 in the size field.
    if (body.size() % 2 != 0)
        b.push_back(0);
    return b;
}

inline Bytes Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    Bytes b;
    Put16(b, tag);
    Put16(b, channels);
    Put32(b, rate);
    // Byte rate and block align are derived from the other fields: 22050 Hz, 1 channel, 16 bits
    // gives 44100 and 2.
    Put32(b, rate * channels * bits / 8);
    Put16(b, static_cast<uint16_t>(channels * bits / 8));
    Put16(b, bits);
    return b;
}

inline Bytes Samples(std::initializer_list<int16_t> values) {
    Bytes b;
    for (const int16_t v : values)
        Put16(b, static_cast<uint16_t>(v));
    return b;
}

// "RIFF" <size of what follows> "WAVE" and the chunks.
inline Bytes Riff(std::initializer_list<Bytes> chunks, int64_t declared = -1) {
    Bytes inner;
    PutText(inner, "WAVE");
    for (const Bytes& c : chunks)
        inner.insert(inner.end(), c.begin(), c.end());
    Bytes b;
    PutText(b, "RIFF");
    // By default the size counts "WAVE" and every chunk: "WAVE" plus one chunk with a 6-byte body
    // gives 4 + 14 = 18.
    Put32(b, declared < 0 ? static_cast<uint32_t>(inner.size()) : static_cast<uint32_t>(declared));
    b.insert(b.end(), inner.begin(), inner.end());
    return b;
}

// 16-bit little-endian samples of raw bytes.
inline std::vector<int16_t> AsSamples(const Bytes& raw) {
    // An odd trailing byte is dropped, because the count is size / 2.
    std::vector<int16_t> out(raw.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<int16_t>(raw[2 * i] | raw[2 * i + 1] << 8);
    return out;
}

}  // namespace wavetest

// GTEST_SKIP returns from the enclosing function, so calling this in SetUp skips the test; the
// do-while(0) wrapper makes the macro behave as a single statement.
#define REQUIRE_TOOL(tool)                                                   \
    do {                                                                     \
        if (!wavetest::HaveTool(tool))                                       \
            GTEST_SKIP() << tool << " is not installed; install it to run this test"; \
    } while (0)

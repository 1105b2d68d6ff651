// A damaged or foreign header is refused before any section is read.
#include "container_test_support.h"
#include "song/SectionFile.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Stores v little-endian, so 380 (0x17C) becomes 7C 01 00 00 at at..at+3.
void PutU32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A sound file of two sections, "AAAA" (8 bytes at 380) and "BBBB" (4 bytes at 388).
Bytes SoundFile() {
    // The layout is the magic at 0, the section count at 4, then 12-byte entries from 8, each
    // holding an id, an offset and a size. With 31 entries the header ends at 380, where the first
    // section starts.
    Bytes b(CSectionFile::HeaderSize, 0);
    const char magic[] = "Quom";
    std::copy(magic, magic + 4, b.begin());
    PutU32(b, 4, 2);
    const char ids[] = "AAAABBBB";
    std::copy(ids, ids + 4, b.begin() + 8);
    PutU32(b, 12, 380);
    PutU32(b, 16, 8);
    std::copy(ids + 4, ids + 8, b.begin() + 20);
    PutU32(b, 24, 388);
    PutU32(b, 28, 4);
    // The 12 bytes are AAAA's 8 and BBBB's 4, so the file ends at 392, exactly where BBBB (388 +
    // 4) ends.
    b.resize(b.size() + 12, 0x5A);
    return b;
}

struct Damage {
    const char* what;
    std::function<void(Bytes&)> apply;
};

TEST(SectionFileHeader, DamagedHeadersAreInvalidFiles) {
    // Worked numbers against the 392-byte file: a BBBB size of 5 reaches 393; 0xFFFFFFF0 + 0x20
    // wraps to 0x10 in 32 bits; an offset of 376 starts inside the 380-byte header; BBBB at 384
    // lies within AAAA's 380..388; and 380/8 repeats AAAA's bytes exactly.
    const Damage damages[] = {
        {"empty file", [](Bytes& b) { b.clear(); }},
        {"shorter than the magic", [](Bytes& b) { b.resize(3); }},
        {"wrong magic", [](Bytes& b) { b[0] = 'X'; }},
        {"magic in other letter case", [](Bytes& b) { b[0] = 'q'; }},
        {"header cut short", [](Bytes& b) { b.resize(CSectionFile::HeaderSize - 1); }},
        {"count over 31", [](Bytes& b) { PutU32(b, 4, 32); }},
        {"huge count", [](Bytes& b) { PutU32(b, 4, 0xFFFFFFFF); }},
        {"section past the end", [](Bytes& b) { PutU32(b, 28, 5); }},
        {"file cut inside a section", [](Bytes& b) { b.resize(b.size() - 1); }},
        {"offset past the end", [](Bytes& b) { PutU32(b, 24, 0x10000); PutU32(b, 28, 0); }},
        {"offset plus size overflows", [](Bytes& b) { PutU32(b, 24, 0xFFFFFFF0); PutU32(b, 28, 0x20); }},
        {"section inside the header", [](Bytes& b) { PutU32(b, 12, 376); }},
        {"sections overlap", [](Bytes& b) { PutU32(b, 24, 384); }},
        {"same bytes twice", [](Bytes& b) { PutU32(b, 24, 380); PutU32(b, 28, 8); }},
    };

    {
        // Opening the undamaged file first shows that each later refusal comes from its damage
        // alone.
        const Bytes sound = SoundFile();
        CSectionFile file;
        ASSERT_TRUE(file.OpenMemory(sound.data(), sound.size())) << "the undamaged file opens";
    }
    ScratchFolder folder;
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        // Each case damages a fresh copy, so damages never add up.
        Bytes bytes = SoundFile();
        d.apply(bytes);

        CSectionFile memory;
        EXPECT_FALSE(memory.OpenMemory(bytes.data(), bytes.size()));
        EXPECT_EQ(memory.Message(), "Invalid file");
        EXPECT_FALSE(memory.IsOpen());
        // A refused open leaves nothing to look sections up in.
        EXPECT_FALSE(memory.BeginSection("AAAA"));

        const std::string path = folder.File("damaged.qsx");
        WriteWholeFile(path, bytes);
        CSectionFile file;
        EXPECT_FALSE(file.Open(path.c_str(), false));
        // Opening from disk puts the path on a second line after the same message.
        EXPECT_EQ(file.Message(), "Invalid file\n" + path);
    }
}

// Entries past the count are not in use, whatever they hold.
TEST(SectionFileHeader, EntriesBeyondTheCountAreIgnored) {
    Bytes bytes = SoundFile();
    // The count drops to 1 while BBBB's entry bytes stay in place, unused.
    PutU32(bytes, 4, 1);
    CSectionFile file;
    ASSERT_TRUE(file.OpenMemory(bytes.data(), bytes.size())) << file.Message();
    EXPECT_EQ(file.SectionCount(), 1u);
    EXPECT_TRUE(file.BeginSection("AAAA"));
    EXPECT_FALSE(file.BeginSection("BBBB"));
}

}  // namespace

// Writing and reading the song file container.
#include "container_test_support.h"
#include "song/SectionFile.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

struct Section {
    const char* id;
    Bytes payload;
};

// The seven sections of a song with waves, one of them empty.
std::vector<Section> SongSections() {
    // WAVE's 65537 bytes cross 64 KiB, and BLAH checks that a section of zero bytes is accepted.
    return {{"MACH", Payload(1000, 1)}, {"CONN", Payload(18, 2)},   {"WAVT", Payload(77, 3)},
            {"PATT", Payload(4096, 4)}, {"SEQU", Payload(21, 5)},   {"BLAH", {}},
            {"WAVE", Payload(65537, 7)}};
}

// Opens the file for writing, then writes each section between BeginSection and EndSection in two
// halves. An empty payload gives two writes of length 0, and one byte gives a write of 0 then 1.
// The first false result stops the writing and is returned.
bool WriteSections(const std::string& path, const std::vector<Section>& sections) {
    CSectionFile file;
    if (!file.Open(path.c_str(), true))
        return false;
    for (const Section& s : sections) {
        if (!file.BeginSection(s.id))
            return false;
        // Several writes per section, as the section writers do field by field.
        const int n = static_cast<int>(s.payload.size());
        const int half = n / 2;
        if (!file.Write(s.payload.data(), half) || !file.Write(s.payload.data() + half, n - half) ||
            !file.EndSection())
            return false;
    }
    // Success also depends on Close, so a failure there counts as a failed write.
    return file.Close();
}

TEST(SectionFile, SevenSectionsReadBackByteExact) {
    ScratchFolder folder;
    const std::string path = folder.File("song.qsx");
    const auto sections = SongSections();
    ASSERT_TRUE(WriteSections(path, sections));

    // The file must be exactly the header plus the payloads, with no padding or trailer.
    uint64_t expectedSize = CSectionFile::HeaderSize;
    for (const Section& s : sections)
        expectedSize += s.payload.size();
    EXPECT_EQ(ReadWholeFile(path).size(), expectedSize);

    CSectionFile file;
    ASSERT_TRUE(file.Open(path.c_str(), false)) << file.Message();
    ASSERT_EQ(file.SectionCount(), 7u);
    // Sections are laid back to back in writing order. MACH is at 380, CONN at 1380 and WAVT at
    // 1398.
    uint32_t offset = CSectionFile::HeaderSize;
    for (int i = 0; i < 7; ++i) {
        const CSectionEntry& e = file.Entry(i);
        EXPECT_EQ(std::string(e.id, 4), sections[i].id);
        EXPECT_EQ(e.offset, offset) << sections[i].id << " starts where the previous one ended";
        EXPECT_EQ(e.size, sections[i].payload.size());
        offset += e.size;
    }
    // Entries past the count must be all zeros, id included.
    for (int i = 7; i < CSectionFile::MaxSections; ++i) {
        const CSectionEntry& e = file.Entry(i);
        EXPECT_EQ(std::string(e.id, 4), std::string(4, '\0'));
        EXPECT_EQ(e.offset | e.size, 0u);
    }

    // Readers find sections by id, in any order.
    for (int i = 6; i >= 0; --i) {
        const Section& s = sections[i];
        ASSERT_TRUE(file.BeginSection(s.id)) << s.id;
        Bytes back(s.payload.size());
        EXPECT_EQ(file.Read(back.data(), static_cast<int>(back.size())), static_cast<int>(back.size()));
        EXPECT_EQ(back, s.payload) << s.id;
        // An exact read leaves the section with nothing remaining.
        EXPECT_EQ(file.SectionRemaining(), 0u);
        EXPECT_TRUE(file.EndSection());
    }
    EXPECT_FALSE(file.Failed());
    // An id that has no entry is refused.
    EXPECT_FALSE(file.BeginSection("NONE"));
    EXPECT_TRUE(file.Close());
}

TEST(SectionFile, GoldenBytesOfASmallContainer) {
    ScratchFolder folder;
    const std::string path = folder.File("small.qsn");
    ASSERT_TRUE(WriteSections(path, {{"ABCD", {0x01, 0x02, 0x03}}, {"EFGH", {}}, {"IJKL", {0xFF}}}));

    Bytes expected(CSectionFile::HeaderSize, 0);
    // The count is 3. ABCD is at 0x17C (380) with size 3. EFGH is at 383 (0x17F) with size 0. IJKL
    // is also at 383, because an empty section takes no bytes. The payload bytes follow the
    // header.
    const Bytes head = {'Q', 'u', 'o', 'm', 3, 0, 0, 0,
                        'A', 'B', 'C', 'D', 0x7C, 0x01, 0, 0, 3, 0, 0, 0,
                        'E', 'F', 'G', 'H', 0x7F, 0x01, 0, 0, 0, 0, 0, 0,
                        'I', 'J', 'K', 'L', 0x7F, 0x01, 0, 0, 1, 0, 0, 0};
    std::copy(head.begin(), head.end(), expected.begin());
    expected.insert(expected.end(), {0x01, 0x02, 0x03, 0xFF});
    EXPECT_EQ(ReadWholeFile(path), expected);

    // A file written and closed without sections is the bare header.
    const std::string bare = folder.File("bare.qsx");
    ASSERT_TRUE(WriteSections(bare, {}));
    Bytes header(CSectionFile::HeaderSize, 0);
    // With no sections the header is the magic alone, and the count and every entry stay zero.
    std::copy(head.begin(), head.begin() + 4, header.begin());
    EXPECT_EQ(ReadWholeFile(bare), header);
}

// Two adjacent sections: reading past the end of the first must never see
// the bytes of the second.
TEST(SectionFile, ReadsStayInsideTheirSection) {
    ScratchFolder folder;
    const std::string path = folder.File("two.qsx");
    ASSERT_TRUE(WriteSections(path, {{"AAAA", Bytes(4, 'a')}, {"BBBB", Bytes(4, 'b')}}));
    const Bytes bytes = ReadWholeFile(path);

    // The same checks run on the disk reader and the memory reader.
    for (const bool fromMemory : {false, true}) {
        SCOPED_TRACE(fromMemory ? "memory" : "file");
        CSectionFile file;
        ASSERT_TRUE(fromMemory ? file.OpenMemory(bytes.data(), bytes.size())
                               : file.Open(path.c_str(), false));
        ASSERT_TRUE(file.BeginSection("AAAA"));
        uint8_t two[2];
        EXPECT_EQ(file.Read(two, 2), 2);
        EXPECT_EQ(file.SectionRemaining(), 2u);
        EXPECT_FALSE(file.Failed());

        uint8_t buf[6] = {9, 9, 9, 9, 9, 9};
        // Asking for 6 bytes with 2 left returns 2 and marks the file failed. The bytes past the 2
        // read are zeroed rather than left at 9.
        EXPECT_EQ(file.Read(buf, 6), 2);
        EXPECT_EQ(Bytes(buf, buf + 6), (Bytes{'a', 'a', 0, 0, 0, 0}));
        EXPECT_TRUE(file.Failed());
        // Once the section is used up, further reads return 0.
        EXPECT_EQ(file.Read(buf, 1), 0);

        // The next section is still whole.
        ASSERT_TRUE(file.BeginSection("BBBB"));
        EXPECT_EQ(file.Read(buf, 4), 4);
        EXPECT_EQ(Bytes(buf, buf + 4), Bytes(4, 'b'));
    }
}

TEST(SectionFile, AnIdStandingTwiceGivesTheFirstEntry) {
    Bytes bytes(CSectionFile::HeaderSize, 0);
    // Both entries are named SAME: the first covers byte 380 ('1') and the second byte 381 ('2'),
    // so reading '1' shows that the first entry is used.
    const Bytes head = {'Q', 'u', 'o', 'm', 2, 0, 0, 0,
                        'S', 'A', 'M', 'E', 0x7C, 0x01, 0, 0, 1, 0, 0, 0,
                        'S', 'A', 'M', 'E', 0x7D, 0x01, 0, 0, 1, 0, 0, 0};
    std::copy(head.begin(), head.end(), bytes.begin());
    bytes.push_back('1');
    bytes.push_back('2');

    CSectionFile file;
    ASSERT_TRUE(file.OpenMemory(bytes.data(), bytes.size())) << file.Message();
    ASSERT_TRUE(file.BeginSection("SAME"));
    char c = 0;
    EXPECT_EQ(file.Read(&c, 1), 1);
    EXPECT_EQ(c, '1');
}

TEST(SectionFile, OpenFailuresNameThePathAndTheReason) {
    ScratchFolder folder;
    const std::string missingFolder = folder.File("no/such/folder/song.qsx");
    const std::string missingFile = folder.File("missing.qsx");
    const struct {
        std::string path;
        bool write;
        const char* reason;
    } cases[] = {{missingFolder, true, "No such file or directory"},
                 {missingFile, false, "No such file or directory"},
                 {folder.Path(), false, "Is a directory"},
                 {folder.Path(), true, "Is a directory"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + (c.write ? " (write)" : " (read)"));
        CSectionFile file;
        EXPECT_FALSE(file.Open(c.path.c_str(), c.write));
        // The message has the quoted path, a newline, then the system's reason for the failure.
        EXPECT_EQ(file.Message(), "Can't open '" + c.path + "'\n" + c.reason);
        EXPECT_FALSE(file.IsOpen());
    }
    // The folder stays empty, so even the failed opens for writing created nothing.
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{});
}

}  // namespace

// The info text: its conversion between the song file's Latin-1 with CR LF
// and the editor's UTF-8, its edit operation, and the bytes it is saved as.
#include "SessionTestSupport.h"

#include "core/edits/InfoTextEdits.h"
#include "core/info/InfoTextCodec.h"

#include <songfile/SongFileUi.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace {

TEST(InfoTextCodec, BothWays)
{
    struct Case {
        std::string stored;
        std::string text;
    } cases[] = {
        {"", ""},
        {"a\r\nb", "a\nb"},
        {"caf\xE9 \xA0\xFF", "caf\xC3\xA9 \xC2\xA0\xC3\xBF"},
        {"one\r\n\r\ntwo\r\n", "one\n\ntwo\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InfoTextToUtf8(c.stored), c.text) << c.stored;
        EXPECT_EQ(InfoTextFromUtf8(c.text), c.stored) << c.stored;
        EXPECT_TRUE(FitsLatin1(c.text));
    }
    // Read only: a zero byte ends the text, a lone CR or LF is a line end.
    EXPECT_EQ(InfoTextToUtf8(std::string("ab\0cd", 5)), "ab");
    EXPECT_EQ(InfoTextToUtf8("a\rb\nc"), "a\nb\nc");
    EXPECT_EQ(InfoTextFromUtf8("a\rb\r\nc"), "a\r\nb\r\nc");
    // What Latin-1 lacks, and broken UTF-8, becomes '?'.
    EXPECT_EQ(InfoTextFromUtf8("\xE2\x82\xAC 5 \xF0\x9F\x8E\xB5"), "? 5 ?");
    EXPECT_EQ(InfoTextFromUtf8("x\xC3"), "x?");
    EXPECT_EQ(InfoTextFromUtf8("\xFF\xFE"), "??");
    EXPECT_FALSE(FitsLatin1("\xE2\x82\xAC"));
}

std::vector<uint8_t> BlahSection(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The directory: 31 entries of id, offset and size after the 8-byte header.
    for (size_t entry = 0; entry < 31; ++entry) {
        const size_t at = 8 + 12 * entry;
        if (raw.size() < at + 12 || std::string(raw.begin() + at, raw.begin() + at + 4) != "BLAH")
            continue;
        auto u32 = [&](size_t p) { return raw[p] | raw[p + 1] << 8 | raw[p + 2] << 16 | uint32_t(raw[p + 3]) << 24; };
        const uint32_t offset = u32(at + 4);
        const uint32_t size = u32(at + 8);
        return std::vector<uint8_t>(raw.begin() + offset, raw.begin() + offset + size);
    }
    return {};
}

TEST(InfoTextEdits, SetTellsTheViewsAndIsSavedAndRead)
{
    SessionFixture f;
    CInfoTextEdits& info = f.session->InfoText();
    f.ClearChanges();
    EXPECT_TRUE(info.SetText("a\r\nb"));
    EXPECT_TRUE(info.SetText("a\r\nb"));  // the same text: nothing to tell
    EXPECT_EQ(f.Kinds(), std::vector<ChangeKind>{ChangeKind::InfoTextChanged});
    EXPECT_FALSE(info.SetText(std::string(CInfoTextEdits::MaxBytes + 1, 'x')));
    EXPECT_EQ(info.Text(), "a\r\nb");

    const std::string path =
        (std::filesystem::temp_directory_path() / ("quom-info-text-" + std::to_string(getpid()) + ".qsn")).string();
    CSongFileUi ui;
    ASSERT_TRUE(f.session->SaveSong(path, ui));
    EXPECT_EQ(BlahSection(path), (std::vector<uint8_t>{4, 0, 0, 0, 97, 13, 10, 98}));
    ASSERT_TRUE(f.session->ClearSong());
    EXPECT_EQ(info.Text(), "");
    ASSERT_TRUE(f.session->SaveSong(path, ui));
    EXPECT_EQ(BlahSection(path), (std::vector<uint8_t>{0, 0, 0, 0}));
    ASSERT_TRUE(info.SetText("notes \xE9"));
    ASSERT_TRUE(f.session->SaveSong(path, ui));
    ASSERT_TRUE(f.session->LoadSong(path, ui));
    EXPECT_EQ(info.Text(), "notes \xE9");
    std::remove(path.c_str());
}

}  // namespace

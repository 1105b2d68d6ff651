/*
 * Tests ByteWriter and ByteReader over files in the test temp folder. One test covers both byte
 * orders and the all-ones values read past the end. Another shows that a writer's data lives in a
 * temporary beside the path and replaces the file only on keep(). The last shows that a cancelled
 * CancelToken makes later reads and writes throw RunCancelled.
 */
#include "core/ByteIO.h"
#include "core/RunLog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace m2quom;
namespace fs = std::filesystem;

namespace {
// Every test in the binary shares TempDir, so each test uses its own file name.
fs::path tempFile(const char* name) { return fs::path(::testing::TempDir()) / name; }
} // namespace

// The writer lays down 12 34 EF BE 04 03 02 01: eight bytes, which the reads then take in
// different byte orders.
TEST(ByteIO, ReadsBothByteOrdersAndGives255PastTheEnd) {
    const fs::path path = tempFile("bytes.bin");
    {
        ByteWriter out(path);
        out.write_u8(0x12);
        out.write_u8(0x34);
        out.write_u16le(0xBEEF);
        out.write_u32le(0x01020304);
        ASSERT_TRUE(out.keep());
    }
    ByteReader in(path);
    ASSERT_TRUE(in.isOpen());
    EXPECT_EQ(in.read_u16be(), 0x1234);
    ASSERT_TRUE(in.seek(0));
    EXPECT_EQ(in.read_u16le(), 0x3412);
    EXPECT_EQ(in.read_u16le(), 0xBEEF);
    EXPECT_EQ(in.read_u32le(), 0x01020304u);
    // All eight bytes have been read, yet eof is still false; it turns true only after a read runs
    // past the end.
    EXPECT_FALSE(in.eof());
    EXPECT_EQ(in.read_u8(), 255);
    EXPECT_EQ(in.read_u16le(), 0xFFFF);
    EXPECT_TRUE(in.eof());
}

// Every file of the folder but path: the temporaries a writer left.
std::vector<fs::path> othersBeside(const fs::path& path) {
    std::vector<fs::path> others;
    for (const auto& entry : fs::directory_iterator(path.parent_path()))
        if (entry.path() != path)
            others.push_back(entry.path());
    return others;
}

TEST(ByteIO, OutputTakesItsNameOnlyWhenKept) {
    const fs::path folder = tempFile("kept");
    // Clears leftovers from an earlier run, which would otherwise count as temporaries.
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path path = folder / "song.qsx";
    {
        // Not kept: no file, and no temporary left.
        ByteWriter out(path);
        out.write_u32le(7);
        // While the writer is open, its bytes go to a temporary, so the path itself does not exist
        // yet.
        EXPECT_FALSE(fs::exists(path));
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(othersBeside(path).empty());

    // Existing content shows that a writer that is not kept leaves the old file as it was.
    std::ofstream(path, std::ios::binary) << "previous";
    {
        ByteWriter out(path);
        out.write_u32le(7);
        EXPECT_EQ(othersBeside(path).size(), 1u) << "the temporary";
    }
    std::ifstream previous(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(previous), {}), "previous");
    {
        ByteWriter out(path);
        out.write_u8('n');
        ASSERT_TRUE(out.keep());
    }
    std::ifstream replaced(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(replaced), {}), "n");
    // keep() puts the temporary in place of the old file, leaving no other file beside it.
    EXPECT_TRUE(othersBeside(path).empty());
    fs::remove_all(folder);
}

TEST(ByteIO, CancelStopsReadingAndWriting) {
    const fs::path path = tempFile("cancel.bin");
    // Removing the file first lets the later exists check show that the cancelled writer left
    // nothing behind.
    fs::remove(path);
    CancelToken cancel;
    {
        ByteWriter out(path, &cancel);
        out.write_u8(1);
        cancel.cancel();
        EXPECT_THROW(out.write_u8(2), RunCancelled);
    }
    EXPECT_FALSE(fs::exists(path));
    std::ofstream(path) << "x";
    // The token is already cancelled, so the very first read throws even though the file has a
    // byte to read.
    ByteReader in(path, &cancel);
    EXPECT_THROW(in.read_u8(), RunCancelled);
    fs::remove(path);
}

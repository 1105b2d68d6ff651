#include "core/ByteIO.h"
#include "core/RunLog.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace m2quom;
namespace fs = std::filesystem;

namespace {
fs::path tempFile(const char* name) { return fs::path(::testing::TempDir()) / name; }
} // namespace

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
    EXPECT_FALSE(in.eof());
    EXPECT_EQ(in.read_u8(), 255);
    EXPECT_EQ(in.read_u16le(), 0xFFFF);
    EXPECT_TRUE(in.eof());
}

TEST(ByteIO, OutputThatIsNotKeptIsRemoved) {
    const fs::path path = tempFile("unfinished.qsx");
    {
        ByteWriter out(path);
        out.write_u32le(7);
        EXPECT_TRUE(fs::exists(path));
    }
    EXPECT_FALSE(fs::exists(path));
}

TEST(ByteIO, CancelStopsReadingAndWriting) {
    const fs::path path = tempFile("cancel.bin");
    CancelToken cancel;
    {
        ByteWriter out(path, &cancel);
        out.write_u8(1);
        cancel.cancel();
        EXPECT_THROW(out.write_u8(2), RunCancelled);
    }
    EXPECT_FALSE(fs::exists(path));
    std::ofstream(path) << "x";
    ByteReader in(path, &cancel);
    EXPECT_THROW(in.read_u8(), RunCancelled);
}

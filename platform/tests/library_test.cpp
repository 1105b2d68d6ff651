/*
 * Tests finding, loading and faking shared libraries. ListLibraries is run on a folder of mixed
 * files and links, and ProgramDirectory is compared with /proc/self/exe. DynamicLibrary is tried
 * on the fixture library exporting QuomFixtureAnswer and on files that cannot be loaded.
 * FakeLibraryLoader must hand out only what was registered.
 */
#include <platform/DynamicLibrary.h>
#include <platform/FakeLibraryLoader.h>
#include <platform/ProgramFiles.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "TempFolder.h"

using namespace platform;

TEST(ListLibraries, OnlyRegularSoFilesSortedByteWise) {
    TempFolder folder;
    for (const char* name : {"b.so", "B.so", "a.so", "readme.txt", "liby.so.1", ".so", "x.SO", "_z.so"})
        WriteText(folder / name, "x");
    std::filesystem::create_directory(folder / "dir.so");
    std::filesystem::create_symlink(folder / "a.so", folder / "link.so");
    std::filesystem::create_symlink(folder / "gone", folder / "broken.so");
    std::filesystem::create_symlink(folder / "dir.so", folder / "dirlink.so");
    // Only names ending in lowercase ".so" that are regular files, or links to one, are kept.
    // ".so" alone, "liby.so.1", "x.SO", the folder, the broken link and the link to the folder are
    // all dropped. Byte order puts 'B' (0x42) before '_' (0x5F) before 'a' (0x61).
    EXPECT_EQ(ListLibraries(folder.Path()),
              (std::vector<std::string>{"B.so", "_z.so", "a.so", "b.so", "link.so"}));
    // A missing folder and a path that is a plain file both give an empty list rather than
    // failing.
    EXPECT_TRUE(ListLibraries(folder / "missing").empty());
    EXPECT_TRUE(ListLibraries(folder / "readme.txt").empty());
}

TEST(ProgramDirectory, IsTheFolderOfThisTestProgram) {
    std::string folder = ProgramDirectory();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder[0], '/');
    EXPECT_NE(folder.back(), '/');
    // program_invocation_short_name is glibc's last component of argv[0]; joined with the folder,
    // it must name the same file as the running executable.
    EXPECT_EQ(std::filesystem::equivalent(folder + "/" + program_invocation_short_name,
                                          "/proc/self/exe"),
              true);
}

TEST(DynamicLibrary, LoadsALibraryAndFindsItsFunctions) {
    std::string error;
    auto library = DynamicLibrary::Open(QUOM_FIXTURE_LIBRARY, error);
    ASSERT_TRUE(library) << error;
    auto answer = reinterpret_cast<int (*)()>(library->Symbol("QuomFixtureAnswer", error));
    ASSERT_TRUE(answer) << error;
    EXPECT_EQ(answer(), 42);

    EXPECT_EQ(library->Symbol("NoSuchFunction", error), nullptr);
    EXPECT_NE(error.find("NoSuchFunction"), std::string::npos) << error;

    // Opening it again gives the same code: nothing was unloaded.
    library.reset();
    auto again = DynamicLibrary::Open(QUOM_FIXTURE_LIBRARY, error);
    ASSERT_TRUE(again);
    // Equal function pointers show that the second open found the code at the same address, so it
    // stayed loaded after reset.
    EXPECT_EQ(reinterpret_cast<int (*)()>(again->Symbol("QuomFixtureAnswer", error)), answer);
}

TEST(DynamicLibrary, FilesThatAreNotLibrariesGiveAClearReason) {
    TempFolder folder;
    WriteText(folder / "junk.so", std::string(200, '#') + " this is not a shared library\n");
    WriteText(folder / "empty.so", "");
    struct Case {
        std::string path;
        std::string reason;
    } cases[] = {
        {folder / "junk.so", "invalid ELF header"},
        {folder / "empty.so", "file too short"},
        {folder / "missing.so", "No such file"},
        {"relative.so", "not an absolute path"},
        {"", "not an absolute path"},
    };
    // Each reason only has to appear somewhere in the error text, which may hold more; relative
    // and empty paths share one reason.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(DynamicLibrary::Open(c.path, error), nullptr) << c.path;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.path << ": " << error;
    }
}

TEST(FakeLibraryLoader, HandsOutRegisteredSymbolsOnly) {
    static int marker;
    FakeLibraryLoader loader;
    loader.Add("/gear/Generators/Fake.so", {{"GetInfo", &marker}});
    std::string error;
    auto library = loader.Open("/gear/Generators/Fake.so", error);
    ASSERT_TRUE(library);
    // The fake returns exactly the registered pointer. Unknown symbols and unregistered paths give
    // null with the missing name in the error.
    EXPECT_EQ(library->Symbol("GetInfo", error), &marker);
    EXPECT_EQ(library->Symbol("CreateMachine", error), nullptr);
    EXPECT_NE(error.find("CreateMachine"), std::string::npos);
    EXPECT_EQ(loader.Open("/gear/Generators/Other.so", error), nullptr);
    EXPECT_NE(error.find("Other.so"), std::string::npos);
}

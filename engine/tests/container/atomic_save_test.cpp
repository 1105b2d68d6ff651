// Saving replaces a song file whole or not at all.
#include "container_test_support.h"
#include <platform/CheckedFile.h>
#include "song/SectionFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const Bytes OldContents = {'o', 'l', 'd', ' ', 's', 'o', 'n', 'g'};

TEST(AtomicSave, WritesToAFullDeviceFailAtTheLatestOnClose) {
    platform::CheckedFile file;
    ASSERT_TRUE(file.OpenExisting("/dev/full"));
    const Bytes block = Payload(1000, 1);
    // Buffered writes may seem to succeed; the flush in Close must not.
    (void)file.Write(block.data(), block.size());
    EXPECT_FALSE(file.Close());
    EXPECT_EQ(file.Error(), ENOSPC);
}

// Runs in a child process that may write no file larger than 4 KiB, so the
// save runs into a full disk half way through its biggest section; true
// when the save reported the failure.
bool SaveOnAFullDisk(const std::string& path) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    CSectionFile file;
    const Bytes big = Payload(100000, 2);
    bool ok = file.Open(path.c_str(), true) && file.BeginSection("MACH");
    for (int i = 0; ok && i < 10; ++i)
        ok = file.Write(big.data() + i * 10000, 10000);
    ok = ok && file.EndSection();
    const bool closed = file.Close();
    return !closed && file.Message() == "Can't write '" + path + "'\nFile too large";
}

TEST(AtomicSave, AFullDiskKeepsThePreviousFile) {
    ScratchFolder folder;
    const std::string path = folder.File("song.qsx");
    WriteWholeFile(path, OldContents);

    EXPECT_EXIT(_exit(SaveOnAFullDisk(path) ? 0 : 1), testing::ExitedWithCode(0), "");

    EXPECT_EQ(ReadWholeFile(path), OldContents);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"song.qsx"}) << "no temporary is left";
}

TEST(AtomicSave, AWriterThatBreaksOffSavesNothing) {
    const struct {
        const char* what;
        std::function<bool(CSectionFile&)> write;  // the outcome of Close, where it is called
    } cases[] = {
        {"destroyed without Close",
         [](CSectionFile& f) {
             f.BeginSection("MACH");
             f.Write("x", 1);
             f.EndSection();
             return false;
         }},
        {"closed inside a section",
         [](CSectionFile& f) {
             f.BeginSection("MACH");
             f.Write("x", 1);
             return f.Close();
         }},
        {"a 32nd section",
         [](CSectionFile& f) {
             for (int i = 0; i < 32; ++i) {
                 const char id[4] = {'S', static_cast<char>('A' + i / 10), static_cast<char>('0' + i % 10), 'x'};
                 f.BeginSection(id);
                 f.EndSection();
             }
             return f.Close();
         }},
        {"a write outside a section",
         [](CSectionFile& f) {
             f.Write("x", 1);
             return f.Close();
         }},
        {"a negative write",
         [](CSectionFile& f) {
             f.BeginSection("MACH");
             f.Write("x", -1);
             f.EndSection();
             return f.Close();
         }},
        {"a section inside a section",
         [](CSectionFile& f) {
             f.BeginSection("MACH");
             f.BeginSection("CONN");
             f.EndSection();
             return f.Close();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        const std::string path = folder.File("song.qsx");
        WriteWholeFile(path, OldContents);
        {
            CSectionFile file;
            ASSERT_TRUE(file.Open(path.c_str(), true));
            EXPECT_FALSE(c.write(file));
        }
        EXPECT_EQ(ReadWholeFile(path), OldContents);
        EXPECT_EQ(folder.Entries(), std::vector<std::string>{"song.qsx"});
    }
}

TEST(AtomicSave, ASuccessfulSaveReplacesTheFileAndKeepsItsPermissions) {
    ScratchFolder folder;
    const std::string path = folder.File("song.qsx");
    const std::string link = folder.File("link.qsx");
    WriteWholeFile(path, OldContents);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(symlink("song.qsx", link.c_str()), 0);

    // Saved through the link: the link stays and the file it names is replaced.
    CSectionFile file;
    ASSERT_TRUE(file.Open(link.c_str(), true));
    ASSERT_TRUE(file.BeginSection("BLAH") && file.Write("new", 3) && file.EndSection());
    // Until Close the previous file is what a reader sees.
    EXPECT_EQ(ReadWholeFile(path), OldContents);
    ASSERT_TRUE(file.Close()) << file.Message();

    EXPECT_EQ(ReadWholeFile(path).size(), CSectionFile::HeaderSize + 3);
    struct stat st {};
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"link.qsx", "song.qsx"}));
}

// Saves a one-section file to path; true when it was put in place.
bool SaveSmallFile(const std::string& path, std::string* message = nullptr) {
    CSectionFile file;
    const bool ok = file.Open(path.c_str(), true) && file.BeginSection("BLAH") && file.Write("new", 3) &&
                    file.EndSection() && file.Close();
    if (message != nullptr)
        *message = file.Message();
    return ok;
}

// Runs save in a child process and returns how the child ended.
int StatusOfChild(const std::function<void()>& save) {
    const pid_t child = fork();
    if (child == 0) {
        save();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

TEST(AtomicSave, TheNextSaveRemovesTheTemporariesOfDeadSaves) {
    ScratchFolder folder;
    const std::string path = folder.File("song.qsx");
    WriteWholeFile(path, OldContents);

    // One save is killed by the file-size limit, one dies without closing.
    const int limited = StatusOfChild([&] {
        signal(SIGXFSZ, SIG_DFL);
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        CSectionFile file;
        const Bytes big = Payload(100000, 3);
        if (file.Open(path.c_str(), true) && file.BeginSection("MACH"))
            for (int i = 0; i < 10; ++i)
                file.Write(big.data() + i * 10000, 10000);
        file.EndSection();
        file.Close();
    });
    EXPECT_TRUE(WIFSIGNALED(limited) && WTERMSIG(limited) == SIGXFSZ) << limited;
    const std::vector<std::string> afterLimit = folder.Entries();
    ASSERT_EQ(afterLimit.size(), 2u) << "the killed save left its temporary";
    // The second save removes the first one's temporary and leaves its own.
    StatusOfChild([&] {
        auto* file = new CSectionFile;  // never closed nor destroyed
        file->Open(path.c_str(), true);
        file->BeginSection("MACH");
        file->Write("x", 1);
        _exit(0);
    });
    const std::vector<std::string> afterDeath = folder.Entries();
    ASSERT_EQ(afterDeath.size(), 2u);
    EXPECT_NE(afterDeath, afterLimit);

    // Temporaries of a live process and of another file stay.
    const std::string live = "." + std::string("song.qsx.") + std::to_string(getpid()) + ".999.tmp";
    WriteWholeFile(folder.File(live), OldContents);
    std::vector<std::string> others = {"other.qsx", ".other.qsx.1.1.tmp", ".song.qsx.x.1.tmp"};
    for (const std::string& name : others)
        WriteWholeFile(folder.File(name), OldContents);

    ASSERT_TRUE(SaveSmallFile(path));
    std::vector<std::string> expected = {"song.qsx", live};
    expected.insert(expected.end(), others.begin(), others.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folder.Entries(), expected);
    EXPECT_EQ(ReadWholeFile(path).size(), CSectionFile::HeaderSize + 3);
}

TEST(AtomicSave, AFileTheUserProtectedIsNotReplaced) {
    ScratchFolder folder;
    const std::string path = folder.File("song.qsx");
    WriteWholeFile(path, OldContents);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);

    std::string message;
    EXPECT_FALSE(SaveSmallFile(path, &message));
    EXPECT_EQ(message, "Can't open '" + path + "'\nPermission denied");
    EXPECT_EQ(ReadWholeFile(path), OldContents);
    EXPECT_EQ(folder.Entries(), std::vector<std::string>{"song.qsx"});
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
}

TEST(AtomicSave, ADanglingLinkIsSavedThroughAndALinkCircleRefused) {
    ScratchFolder folder;
    // A link to a file not made yet: the file is made and the link stays.
    const std::string link = folder.File("link.qsx");
    ASSERT_EQ(symlink("new.qsx", link.c_str()), 0);
    ASSERT_TRUE(SaveSmallFile(link));
    struct stat st {};
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadWholeFile(folder.File("new.qsx")).size(), CSectionFile::HeaderSize + 3);

    // Links into a missing folder and links in a circle save nothing.
    ASSERT_EQ(symlink("gone/new.qsx", folder.File("lost.qsx").c_str()), 0);
    ASSERT_EQ(symlink("b.qsx", folder.File("a.qsx").c_str()), 0);
    ASSERT_EQ(symlink("a.qsx", folder.File("b.qsx").c_str()), 0);
    for (const auto& [name, reason] : {std::pair{"lost.qsx", "No such file or directory"},
                                       std::pair{"a.qsx", "Too many levels of symbolic links"}}) {
        SCOPED_TRACE(name);
        std::string message;
        EXPECT_FALSE(SaveSmallFile(folder.File(name), &message));
        EXPECT_EQ(message, "Can't open '" + folder.File(name) + "'\n" + reason);
    }
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"a.qsx", "b.qsx", "link.qsx", "lost.qsx", "new.qsx"}));
}

}  // namespace

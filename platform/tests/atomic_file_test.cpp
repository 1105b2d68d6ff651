// A replaced file keeps its owner and group where the writer may give them,
// and the writer is told where it may not.
#include "OutputKinds.h"
#include "TempFolder.h"

#include <platform/AtomicFile.h>

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

namespace {

std::string NameOfUser(uid_t uid) { return getpwuid(uid)->pw_name; }
std::string NameOfGroup(gid_t gid) { return getgrgid(gid)->gr_name; }

bool Save(const std::string& path, const std::string& text, std::string& notice) {
    platform::AtomicFile file;
    const bool saved = file.Create(path) && file.Write(text.data(), text.size()) && file.Commit();
    notice = file.Notice();
    return saved;
}

TEST(AtomicFileOwnership, AFileOfAnotherUserKeepsItsOwnerGroupAndMode) {
    const passwd* nobody = outputkinds::Nobody();
    if (geteuid() != 0 || nobody == nullptr)
        GTEST_SKIP() << "only the superuser can give a file to nobody";
    TempFolder folder;
    const std::string path = folder / "song.qsx";
    WriteText(path, "old");
    ASSERT_EQ(chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(chmod(path.c_str(), 0604), 0);
    const std::string before = outputkinds::Ownership(path);

    std::string notice;
    ASSERT_TRUE(Save(path, "new", notice));
    EXPECT_EQ(ReadText(path), "new");
    EXPECT_EQ(outputkinds::Ownership(path), before);
    EXPECT_EQ(notice, "");
}

// The new file is the writer's, told in one line; its group, not the old
// one's, gets only what everyone else has, and the set-id bits go.
TEST(AtomicFileOwnership, WhereTheOwnerCannotBeKeptTheWriterIsToldAndNoOneGainsAccess) {
    const passwd* nobody = outputkinds::Nobody();
    if (geteuid() != 0 || nobody == nullptr)
        GTEST_SKIP() << "needs the superuser to act as nobody";
    TempFolder folder;
    ASSERT_EQ(chmod(folder.Path().c_str(), 0777), 0);
    const std::string path = folder / "song.qsx";
    WriteText(path, "old");
    ASSERT_EQ(chown(path.c_str(), 0, 0), 0);
    // The owner may read and write, its group read, everyone write.
    ASSERT_EQ(chmod(path.c_str(), 06642), 0);

    std::string answer;
    ASSERT_TRUE(outputkinds::RunAsNobody(
        [&] {
            std::string notice;
            return Save(path, "new", notice) ? notice : "not saved";
        },
        answer));
    EXPECT_EQ(answer, "The owner (" + NameOfUser(0) + ") and group (" + NameOfGroup(0) +
                          ") could not be kept: the file now belongs to " + NameOfUser(nobody->pw_uid) +
                          " (group " + NameOfGroup(nobody->pw_gid) + ")");
    EXPECT_EQ(ReadText(path), "new");
    char expected[64];
    std::snprintf(expected, sizeof expected, "%u:%u 0622", static_cast<unsigned>(nobody->pw_uid),
                  static_cast<unsigned>(nobody->pw_gid));
    EXPECT_EQ(outputkinds::Ownership(path), expected);
}

}  // namespace

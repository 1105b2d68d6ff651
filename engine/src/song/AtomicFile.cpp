/*
 * Replaces a target file by writing into a temporary file in the same folder and renaming it over
 * the target in Commit. Create resolves a symbolic-link target and refuses an existing file that
 * is not a regular file. It gives the temporary the existing file's permission bits and hands the
 * descriptor to m_file, which Write and Seek go through. Commit closes m_file, renames the
 * temporary, then syncs the folder. A non-empty m_tempPath marks a temporary still on disk, which
 * Discard and the destructor unlink; m_error keeps the errno of this class's own failures.
 */
#include "song/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "/songs/a.song" gives "/songs", "a.song" gives ".", and "/a.song" gives "/".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// Everything after the last slash: "/songs/a.song" gives "a.song".
std::string BaseNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Saving through a symbolic link replaces the file it points to, not the link.
std::string ResolveTarget(const std::string& target) {
    struct stat st {};
    if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return target;
    char resolved[PATH_MAX];
    if (realpath(target.c_str(), resolved) == nullptr)
        return target;
    return resolved;
}

void SyncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);  // best effort: the rename itself has already succeeded
    close(fd);
}

}  // namespace

CAtomicFile::~CAtomicFile() { Discard(); }

bool CAtomicFile::Create(const std::string& target) {
    Discard();
    m_error = 0;
    // A trailing slash leaves no base name to build the temporary's name from.
    if (target.empty() || target.back() == '/') {
        m_error = EINVAL;
        return false;
    }
    m_target = ResolveTarget(target);
    const std::string folder = FolderOf(m_target);
    const std::string base = BaseNameOf(m_target);

    // A replaced file keeps its permissions; a new one gets the usual ones.
    struct stat existing {};
    const bool exists = stat(m_target.c_str(), &existing) == 0;
    // Any existing file that is not a regular file is reported as EISDIR, not only a folder.
    if (exists && !S_ISREG(existing.st_mode)) {
        m_error = EISDIR;
        return false;
    }

    // The counter is shared by every object in the process and the pid separates processes. Saving
    // "/songs/a.song" in process 42 with counter 7 tries "/songs/.a.song.42.8.tmp".
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = folder + "/." + base + "." + std::to_string(getpid()) + "." +
                                 std::to_string(++counter) + ".tmp";
        // O_EXCL makes a name already taken fail with EEXIST instead of opening that file; the
        // loop then tries the next counter, at most 100 times.
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            m_error = errno != 0 ? errno : EIO;
            return false;
        }
        m_tempPath = name;
        if (exists)
            fchmod(fd, existing.st_mode & 07777);
        if (!m_file.Adopt(fd)) {
            unlink(m_tempPath.c_str());
            m_tempPath.clear();
            return false;
        }
        return true;
    }
    m_error = EEXIST;
    return false;
}

bool CAtomicFile::Commit() {
    if (m_tempPath.empty()) {
        if (m_error == 0)
            m_error = EBADF;
        return false;
    }
    const bool written = m_file.Close();
    // When Close failed, m_error is left alone and Error() reports m_file's error. The temporary
    // is removed in both cases.
    if (!written || rename(m_tempPath.c_str(), m_target.c_str()) != 0) {
        if (written)
            m_error = errno != 0 ? errno : EIO;
        unlink(m_tempPath.c_str());
        m_tempPath.clear();
        return false;
    }
    m_tempPath.clear();
    // Syncing the folder puts the rename itself on disk; its outcome does not change the result.
    SyncFolder(FolderOf(m_target));
    return true;
}

void CAtomicFile::Discard() {
    // Returns at once after Commit or a failed Create, so the destructor then does nothing.
    if (m_tempPath.empty())
        return;
    m_file.Abandon();
    unlink(m_tempPath.c_str());
    m_tempPath.clear();
}

#include <platform/AtomicFile.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cinttypes>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Saving through a symbolic link replaces the file it points to, not the
// link, and makes that file when it does not exist yet. Empty when the
// links go round in a circle (errno ELOOP).
std::string ResolveTarget(const std::string& target) {
    std::string path = target;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        char to[PATH_MAX];
        const ssize_t n = readlink(path.c_str(), to, sizeof to - 1);
        if (n <= 0)
            return path;
        to[n] = '\0';
        path = to[0] == '/' ? std::string(to) : FolderOf(path) + "/" + to;
    }
    errno = ELOOP;
    return {};
}

// A file whose permissions forbid us to write is the user's protection:
// we refuse to replace it, though its folder would let us. The superuser
// may write anything, so for it only a file without any write bit counts.
bool IsWriteProtected(const std::string& path, const struct stat& st) {
    if (geteuid() == 0)
        return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    return access(path.c_str(), W_OK) != 0 && errno == EACCES;
}

std::string UserName(uid_t uid) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[1024];
    if (getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
        return found->pw_name;
    return std::to_string(uid);
}

std::string GroupName(gid_t gid) {
    struct group entry {};
    struct group* found = nullptr;
    char buffer[4096];
    if (getgrgid_r(gid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
        return found->gr_name;
    return std::to_string(gid);
}

// A replaced file keeps its owner and group where we may give them to the
// new one: the superuser always, anyone else the group when they belong to
// it. Answers the mode the new file gets, and in notice what could not be
// kept. A group that could not be kept gets no more than everyone else
// may, so that saving lets no one read what they could not before; the
// set-id bits go with the owner or group they were for.
mode_t KeepOwnership(int fd, const struct stat& old, std::string& notice) {
    mode_t mode = old.st_mode & 07777;
    if (fchown(fd, old.st_uid, old.st_gid) != 0)
        fchown(fd, static_cast<uid_t>(-1), old.st_gid);  // the owner alone may fail
    struct stat now {};
    if (fstat(fd, &now) != 0)
        now = old;
    const bool ownerKept = now.st_uid == old.st_uid;
    const bool groupKept = now.st_gid == old.st_gid;
    if (!ownerKept)
        mode &= ~static_cast<mode_t>(S_ISUID);
    if (!groupKept)
        mode = (mode & ~static_cast<mode_t>(S_ISGID | S_IRWXG)) | ((mode & S_IRWXO) << 3);
    if (!ownerKept && !groupKept)
        notice = "The owner (" + UserName(old.st_uid) + ") and group (" + GroupName(old.st_gid) +
                 ") could not be kept: the file now belongs to " + UserName(now.st_uid) + " (group " +
                 GroupName(now.st_gid) + ")";
    else if (!ownerKept)
        notice = "The owner (" + UserName(old.st_uid) + ") could not be kept: the file now belongs to " +
                 UserName(now.st_uid);
    else if (!groupKept)
        notice = "The group (" + GroupName(old.st_gid) + ") could not be kept: the file's group is now " +
                 GroupName(now.st_gid);
    return mode;
}

// "<pid>.<n>.tmp" after the prefix: the pid of the save that made it.
bool TemporaryPid(const char* rest, pid_t& pid) {
    if (!std::isdigit(static_cast<unsigned char>(rest[0])))
        return false;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(rest, &end, 10);
    if (end == rest || *end != '.' || errno != 0 || value <= 0 || value > INT_MAX)
        return false;
    const char* counter = end + 1;
    if (!std::isdigit(static_cast<unsigned char>(counter[0])))
        return false;
    std::strtoul(counter, &end, 10);
    if (std::strcmp(end, ".tmp") != 0)
        return false;
    pid = static_cast<pid_t>(value);
    return true;
}

// A save that died (killed, or stopped by a file-size limit) leaves its
// temporary behind; the next save of the same file removes it. Only
// temporaries of processes that no longer exist go: another program may be
// saving the same file right now.
void RemoveDeadTemporaries(const std::string& folder, const std::string& prefix) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return;
    while (const dirent* entry = readdir(dir)) {
        if (std::strncmp(entry->d_name, prefix.c_str(), prefix.size()) != 0)
            continue;
        pid_t pid = 0;
        if (!TemporaryPid(entry->d_name + prefix.size(), pid) || pid == getpid())
            continue;
        if (kill(pid, 0) != 0 && errno == ESRCH)
            unlinkat(dirfd(dir), entry->d_name, 0);
    }
    closedir(dir);
}

void SyncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);  // best effort: the rename itself has already succeeded
    close(fd);
}

// The longest "<pid>.<n>.tmp": a pid and a counter of ten digits each.
constexpr size_t LongestTail = 10 + 1 + 10 + 4;
// The longest name a folder takes.
constexpr size_t NameLimit = 255;

// FNV-1a: the same name gives the same mark in every process.
uint64_t NameHash(const std::string& name) {
    uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : name) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace

std::string AtomicFile::TemporaryPrefix(const std::string& name) {
    const size_t longestStem = NameLimit - LongestTail - 2;  // the two dots
    std::string prefix(1, '.');
    if (name.size() <= longestStem) {
        prefix.append(name);
    } else {
        char mark[24];
        std::snprintf(mark, sizeof mark, "~%016" PRIx64, NameHash(name));
        size_t keep = longestStem - std::strlen(mark);
        // Never half a character of a UTF-8 name.
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
            --keep;
        prefix.append(name, 0, keep);
        prefix.append(mark);
    }
    prefix.push_back('.');
    return prefix;
}

std::string AtomicFile::Reason() const {
    if (m_special)
        return "Not a regular file";
    const int error = Error();
    return error != 0 ? std::strerror(error) : std::string();
}

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::Create(const std::string& target) {
    Discard();
    m_error = 0;
    m_special = false;
    m_notice.clear();
    if (target.empty() || target.back() == '/') {
        m_error = EINVAL;
        return false;
    }
    m_target = ResolveTarget(target);
    if (m_target.empty()) {
        m_error = errno;
        return false;
    }
    const std::string folder = FolderOf(m_target);
    const std::string base = BaseNameOf(m_target);

    // A replaced file keeps its permissions, owner and group; a new one gets
    // the usual ones.
    struct stat existing {};
    const bool exists = stat(m_target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        // A device or a FIFO would be replaced by a plain file.
        m_special = !S_ISDIR(existing.st_mode);
        m_error = m_special ? EINVAL : EISDIR;
        return false;
    }
    if (exists && IsWriteProtected(m_target, existing)) {
        m_error = EACCES;
        return false;
    }
    const std::string prefix = TemporaryPrefix(base);
    RemoveDeadTemporaries(folder, prefix);

    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = folder + "/" + prefix + std::to_string(getpid()) + "." +
                                 std::to_string(++counter) + ".tmp";
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            m_error = errno != 0 ? errno : EIO;
            return false;
        }
        m_tempPath = name;
        if (exists)
            fchmod(fd, KeepOwnership(fd, existing, m_notice));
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

bool AtomicFile::Commit() {
    if (m_tempPath.empty()) {
        if (m_error == 0)
            m_error = EBADF;
        return false;
    }
    const bool written = m_file.Close();
    if (!written || rename(m_tempPath.c_str(), m_target.c_str()) != 0) {
        if (written)
            m_error = errno != 0 ? errno : EIO;
        unlink(m_tempPath.c_str());
        m_tempPath.clear();
        return false;
    }
    m_tempPath.clear();
    SyncFolder(FolderOf(m_target));
    return true;
}

void AtomicFile::Discard() {
    if (m_tempPath.empty())
        return;
    m_file.Abandon();
    unlink(m_tempPath.c_str());
    m_tempPath.clear();
}

}  // namespace platform

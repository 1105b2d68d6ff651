/*
 * Helpers that read a regular file up to a size bound and replace a file atomically.
 * ReadFileBounded tells a missing file apart from one that cannot be read. WriteFileAtomically
 * makes the folders it needs, writes and syncs a temporary beside the target with the old file's
 * permission bits, then renames it into place. Failures leave a readable reason in error.
 */
#include <platform/FileIo.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

std::string Reason(const std::string& what, const std::string& path, int error) {
    return what + " " + path + ": " + std::strerror(error);
}

// "a/b" gives "a", "/a" gives "/", and a bare name gives ".".
std::string ParentOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// mkdir -p; an existing folder is fine.
bool MakeFolders(const std::string& folder, std::string& error) {
    struct stat st;
    if (stat(folder.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        error = "cannot use " + folder + ": not a folder";
        return false;
    }
    std::string parent = ParentOf(folder);
    // Parents are made first by recursion, which stops at "/" and "." because their parents are
    // themselves.
    if (parent != folder && !MakeFolders(parent, error)) return false;
    // EEXIST is accepted because another process may make the same folder between the stat and
    // this call.
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
        error = Reason("cannot make folder", folder, errno);
        return false;
    }
    return true;
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        // write may take only part of the data; the loop goes on with the rest and retries after a
        // signal interrupts it.
        ssize_t n = write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

ReadResult ReadFileBounded(const std::string& path, std::size_t maxBytes, std::string& text,
                           std::string& error) {
    text.clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file, or a path through something that is not a folder, is Missing rather than
        // Failed, so callers can fall back to defaults.
        if (errno == ENOENT || errno == ENOTDIR) return ReadResult::Missing;
        error = Reason("cannot open", path, errno);
        return ReadResult::Failed;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        error = "cannot read " + path + ": not a regular file";
        return ReadResult::Failed;
    }
    // Read one byte past the bound to notice a file that grew or lied.
    char buffer[16384];
    while (true) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = Reason("cannot read", path, errno);
            close(fd);
            text.clear();
            return ReadResult::Failed;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        // The bound is checked after each chunk, so text may briefly hold up to one chunk past
        // maxBytes before it is cleared.
        if (text.size() > maxBytes) {
            close(fd);
            text.clear();
            error = path + " is larger than " + std::to_string(maxBytes) + " bytes";
            return ReadResult::Failed;
        }
    }
    close(fd);
    return ReadResult::Ok;
}

bool WriteFileAtomically(const std::string& path, std::string_view data, std::string& error) {
    std::string folder = ParentOf(path);
    if (!MakeFolders(folder, error)) return false;

    std::string temporary = path + ".XXXXXX";
    // mkostemp replaces the six X's with a unique name and creates the file exclusively, in the
    // target's folder so that the rename stays on one file system.
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = Reason("cannot make a temporary file in", folder, errno);
        return false;
    }
    auto fail = [&](const char* what) {
        error = Reason(what, temporary, errno);
        close(fd);
        unlink(temporary.c_str());
        return false;
    };
    // Keep the old file's permissions; a new file gets the usual 0644.
    struct stat old;
    // Only the mode bits carry over; the owner and group are not kept.
    mode_t mode = stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    if (fchmod(fd, mode) != 0) return fail("cannot set permissions of");
    if (!WriteAll(fd, data)) return fail("cannot write");
    if (fsync(fd) != 0) return fail("cannot flush");
    if (close(fd) != 0) {
        error = Reason("cannot close", temporary, errno);
        unlink(temporary.c_str());
        return false;
    }
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        error = Reason("cannot replace", path, errno);
        unlink(temporary.c_str());
        return false;
    }
    // Make the rename itself durable; the new file is in place either way.
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

}  // namespace platform

// What an output path may hold, for the tests of every program that writes
// its files through platform::AtomicFile: each kind is made in a scratch
// folder, the program writes to it, and the folder afterwards tells whether
// the old contents were kept, whether a temporary was left and whether links
// stayed links.
#pragma once

#include <dirent.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <exception>
#include <string>
#include <vector>

namespace outputkinds {

inline const std::string OldContents = "old contents";

inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Kind {
    const char* what;
    // The name written to, and what the folder holds before.
    std::string name;
    // Makes the folder's contents; false when this machine cannot (the test
    // then skips the kind).
    std::function<bool(const std::string& folder)> make;
    // Empty: the write goes through and lands in `landsIn`. Otherwise the
    // write is refused with this reason and the folder stays as it was.
    std::string reason;
    std::string landsIn;
};

// Every entry of the folder (hidden ones included) with its kind, and a
// regular file's mode and contents.
inline std::map<std::string, std::string> Snapshot(const std::string& folder) {
    std::map<std::string, std::string> entries;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return entries;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + "/" + name;
        struct stat st {};
        lstat(path.c_str(), &st);
        std::string what;
        if (S_ISLNK(st.st_mode)) {
            char to[4096] = {};
            const ssize_t n = readlink(path.c_str(), to, sizeof to - 1);
            what = "link to " + std::string(to, n > 0 ? static_cast<size_t>(n) : 0);
        } else if (S_ISDIR(st.st_mode)) {
            what = "folder";
        } else if (S_ISFIFO(st.st_mode)) {
            what = "fifo";
        } else if (S_ISCHR(st.st_mode)) {
            what = "device " + std::to_string(major(st.st_rdev)) + ":" + std::to_string(minor(st.st_rdev));
        } else {
            what = "file " + std::to_string(st.st_mode & 07777) + " " + ReadText(path);
        }
        entries[name] = what;
    }
    closedir(dir);
    return entries;
}

// "<owner>:<group> <mode>" of what path names (through links), empty when
// nothing is there.
inline std::string Ownership(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return {};
    char text[64];
    std::snprintf(text, sizeof text, "%u:%u %04o", static_cast<unsigned>(st.st_uid),
                  static_cast<unsigned>(st.st_gid), static_cast<unsigned>(st.st_mode & 07777));
    return text;
}

// The user "nobody", or null when this machine has none.
inline const passwd* Nobody() { return getpwnam("nobody"); }

// Runs work in a child process that has given up the superuser's rights
// for those of "nobody", and answers what work answered. False when this
// process is not the superuser or the machine has no "nobody".
inline bool RunAsNobody(const std::function<std::string()>& work, std::string& answer) {
    const passwd* nobody = Nobody();
    if (geteuid() != 0 || nobody == nullptr)
        return false;
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return false;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        std::string text = "could not become nobody";
        // Whatever work throws ends the child here: it must never go on
        // into the rest of the test program as nobody.
        try {
            if (setgroups(0, nullptr) == 0 && setgid(gid) == 0 && setuid(uid) == 0)
                text = work();
        } catch (const std::exception& e) {
            text = std::string("threw: ") + e.what();
        } catch (...) {
            text = "threw";
        }
        const bool sent = write(pipeEnds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        std::_Exit(sent ? 0 : 1);
    }
    close(pipeEnds[1]);
    answer.clear();
    char buffer[512];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<size_t>(n));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A 255-byte name, the longest a folder takes.
inline std::string LongestName(const std::string& extension) {
    return std::string(255 - extension.size(), 'n') + extension;
}

// The kinds, for outputs named "*<extension>".
inline std::vector<Kind> Kinds(const std::string& extension) {
    const std::string out = "out" + extension;
    const std::string target = "target" + extension;
    return {
        {"a file protected against writing", out,
         [=](const std::string& f) {
             WriteText(f + "/" + out, OldContents);
             return chmod((f + "/" + out).c_str(), 0444) == 0;
         },
         "Permission denied", ""},
        {"a link to a file", out,
         [=](const std::string& f) {
             WriteText(f + "/" + target, OldContents);
             return symlink(target.c_str(), (f + "/" + out).c_str()) == 0;
         },
         "", target},
        {"a dangling link", out,
         [=](const std::string& f) { return symlink(target.c_str(), (f + "/" + out).c_str()) == 0; }, "",
         target},
        {"links in a circle", out,
         [=](const std::string& f) {
             return symlink(target.c_str(), (f + "/" + out).c_str()) == 0 &&
                    symlink(out.c_str(), (f + "/" + target).c_str()) == 0;
         },
         "Too many levels of symbolic links", ""},
        // A node of the test's own in its scratch folder, with the numbers
        // of the null device: never a device of the system.
        {"a device node", out,
         [=](const std::string& f) {
             return geteuid() == 0 && mknod((f + "/" + out).c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
         },
         "Not a regular file", ""},
        {"a FIFO", out, [=](const std::string& f) { return mkfifo((f + "/" + out).c_str(), 0666) == 0; },
         "Not a regular file", ""},
        {"a folder", out, [=](const std::string& f) { return mkdir((f + "/" + out).c_str(), 0755) == 0; },
         "Is a directory", ""},
        // Only the superuser can make it, and it can always keep the owner.
        {"a file of another user", out,
         [=](const std::string& f) {
             const passwd* nobody = Nobody();
             WriteText(f + "/" + out, OldContents);
             return geteuid() == 0 && nobody != nullptr &&
                    chown((f + "/" + out).c_str(), nobody->pw_uid, nobody->pw_gid) == 0 &&
                    chmod((f + "/" + out).c_str(), 0604) == 0;
         },
         "", out},
        {"an old file with a 255-byte name", LongestName(extension),
         [=](const std::string& f) {
             WriteText(f + "/" + LongestName(extension), OldContents);
             return true;
         },
         "", LongestName(extension)},
    };
}

}  // namespace outputkinds

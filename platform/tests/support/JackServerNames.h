// Names for the JACK servers that tests start themselves, from the pool
// that scripts/with-own-jack-server takes its names from: libjack keeps one
// table of eight servers per user, and a server that dies without
// unregistering (killed) keeps its entry until a server of the same name
// starts. A name is held by a lock on a file of its own for as long as its
// holder lives, and the servers started under it inherit the lock, so the
// entry a killed server left is taken back by the next test server of its
// name.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace jacktest {

inline constexpr int ServerNamePoolSize = 8;

class PooledServerName {
public:
    // Takes the first free name, waiting up to limit for one; Name() is
    // empty when none came.
    explicit PooledServerName(std::chrono::seconds limit = std::chrono::seconds(300)) {
        const std::string folder = "/tmp/quom-jack-servers-" + std::to_string(getuid());
        mkdir(folder.c_str(), 0700);
        const auto deadline = std::chrono::steady_clock::now() + limit;
        do {
            for (int n = 0; n < ServerNamePoolSize; ++n) {
                const std::string candidate = "quom-test-" + std::to_string(n);
                // Not closed on exec: the server started under the name holds it too.
                const int fd = open((folder + "/" + candidate + ".lock").c_str(), O_RDWR | O_CREAT, 0600);
                if (fd < 0) continue;
                if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
                    lock_ = fd;
                    name_ = candidate;
                    return;
                }
                close(fd);
            }
            std::this_thread::sleep_for(std::chrono::seconds(1));
        } while (std::chrono::steady_clock::now() < deadline);
    }
    ~PooledServerName() {
        if (lock_ >= 0) close(lock_);
    }
    PooledServerName(const PooledServerName&) = delete;
    PooledServerName& operator=(const PooledServerName&) = delete;

    const std::string& Name() const { return name_; }

private:
    int lock_ = -1;
    std::string name_;
};

}  // namespace jacktest

// What every test on a JACK server needs: client names of its own (the
// suite gives each test program a server of its own, but one started by
// hand with scripts/jack-dummy serves several at once, and JACK renames a
// second client of the same name, so a fixed name may find another
// process's ports), and waits on the server's own state instead of sleeps.
#pragma once

#include <fcntl.h>
#include <jack/jack.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace jacktest {

// base, made unique to this process: "base-<pid>".
inline std::string OwnName(const std::string& base) { return base + "-" + std::to_string(getpid()); }

// How long a test waits for libjack to let one of its clients go. On a
// loaded server libjack has been seen to hang for good in a close (its own
// thread holding a lock the close needs); the test then goes on without the
// client, as the studio does with its own.
inline constexpr std::chrono::seconds CloseLimit{5};
// How long a test waits for libjack to let one of its clients in. A close
// that hung holds libjack's open lock, and every later open of the process
// waits behind it for good. A shared server that many loaded processes open
// and close clients on at once has been seen to take more than 20 s to
// answer a close, and every open of that process waits behind it.
inline constexpr std::chrono::seconds OpenLimit{60};

// Raised once libjack did not return from an open or a close in time: its
// threads hold locks for good, and nothing of this process may wait on it.
inline std::atomic<bool> libjackStuck{false};
inline bool LibjackStuck() { return libjackStuck.load(); }

// Ends the process with the suite's result, without the exit handlers and
// destructors after it: libjack's own would wait on the locks it holds.
[[noreturn]] inline void EndWithoutLibjack() {
    std::fprintf(stderr, "test: libjack is stuck in this process, which ends without waiting for it\n");
    std::fflush(nullptr);
    std::_Exit(testing::UnitTest::GetInstance()->Passed() ? EXIT_SUCCESS : EXIT_FAILURE);
}

// While libjack is stuck, the process ends that way when it exits.
inline void MarkLibjackStuck() {
    static std::once_flag once;
    libjackStuck.store(true);
    std::call_once(once, [] {
        std::atexit([] {
            if (LibjackStuck()) EndWithoutLibjack();
        });
    });
}

// Deactivates and closes client on a thread of its own and waits for it at
// most limit; false when libjack did not return in time. keep stays alive
// until libjack has returned: whatever the client's callbacks use.
inline bool CloseWithin(jack_client_t* client, std::shared_ptr<void> keep = nullptr,
                        std::chrono::milliseconds limit = CloseLimit) {
    if (client == nullptr) return true;
    auto closed = std::make_shared<std::promise<void>>();
    std::future<void> done = closed->get_future();
    try {
        std::thread([client, keep = std::move(keep), closed] {
            jack_deactivate(client);
            jack_client_close(client);
            closed->set_value();
        }).detach();
    } catch (const std::system_error&) {
        jack_deactivate(client);
        jack_client_close(client);
        return true;
    }
    if (done.wait_for(limit) == std::future_status::ready) return true;
    std::fprintf(stderr, "test: libjack did not close a client of the test within %lld ms; going on without it\n",
                 static_cast<long long>(limit.count()));
    MarkLibjackStuck();
    return false;
}

// Opens a client named name (on server, when one is named) on a thread of
// its own and waits for it at most limit; null when the server refused it
// or libjack did not answer in time. A client libjack hands over after the
// test gave up on it is closed on that thread.
inline jack_client_t* OpenWithin(const std::string& name, jack_options_t options = JackNoStartServer,
                                 const std::string& server = {}, std::chrono::milliseconds limit = OpenLimit) {
    struct Pending {
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        bool abandoned = false;
        jack_client_t* client = nullptr;
    };
    // Behind an open or a close that never returned, this one would wait
    // for good too.
    if (LibjackStuck()) return nullptr;
    if (!server.empty()) options = static_cast<jack_options_t>(options | JackServerName);
    auto pending = std::make_shared<Pending>();
    const auto open = [name, options, server] {
        jack_status_t status{};
        return jack_client_open(name.c_str(), options, &status, server.c_str());
    };
    try {
        std::thread([pending, open] {
            jack_client_t* client = open();
            std::unique_lock lock(pending->mutex);
            if (pending->abandoned) {
                lock.unlock();
                if (client != nullptr) jack_client_close(client);
                return;
            }
            pending->client = client;
            pending->done = true;
            pending->finished.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return open();
    }
    std::unique_lock lock(pending->mutex);
    if (pending->finished.wait_for(lock, limit, [&] { return pending->done; })) return pending->client;
    pending->abandoned = true;
    std::fprintf(stderr, "test: libjack did not open the test's client %s within %lld ms\n", name.c_str(),
                 static_cast<long long>(limit.count()));
    MarkLibjackStuck();
    return nullptr;
}

// True when a JACK server answers (none is ever started for a test). Asked
// once per process, and the probe's client stays open until the process
// exits, so that a close that hangs can never hold up a test; it is closed
// on the way out (a client left to the server's clean-up keeps a place in
// its metadata database), in bounded time, unless libjack is stuck.
inline jack_client_t* Probe() {
    static jack_client_t* probe = [] {
        jack_client_t* client = OpenWithin(OwnName("quom-probe"));
        if (client != nullptr) {
            std::atexit([] {
                if (LibjackStuck() || !CloseWithin(probe)) EndWithoutLibjack();
            });
        }
        return client;
    }();
    return probe;
}

inline bool ServerAnswers() { return Probe() != nullptr; }

// The xruns the server has reported since this process first asked: a
// loaded server that misses its clients' cycles says so, and a test of a
// client's cycles may judge only runs this number did not move in. Only an
// active client hears of xruns; like the probe, the watching client stays
// open until the process exits.
inline int ServerXruns() {
    static std::atomic<int> count{0};
    static jack_client_t* watcher = [] {
        jack_client_t* client = OpenWithin(OwnName("quom-xruns"));
        if (client != nullptr) {
            jack_set_xrun_callback(
                client,
                [](void*) -> int {
                    count.fetch_add(1, std::memory_order_relaxed);
                    return 0;
                },
                nullptr);
            jack_activate(client);
            std::atexit([] {
                if (LibjackStuck() || !CloseWithin(watcher)) EndWithoutLibjack();
            });
        }
        return client;
    }();
    return watcher != nullptr ? count.load(std::memory_order_relaxed) : 0;
}

// Polls until condition holds, for at most limit (a loaded machine is
// slow, a fault never gets there).
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A MIDI message lives for one cycle of the server: when a loaded server
// skips the receiving client in that cycle, the message is lost. Sends
// (send(attempt)) until heard() holds, at most five times; the number of
// attempts made, 0 when nothing was ever heard.
template <typename Send, typename Heard>
int SendUntilHeard(Send send, Heard heard) {
    for (int attempt = 1; attempt <= 5; ++attempt) {
        send(attempt);
        if (WaitUntil(heard, std::chrono::seconds(4))) return attempt;
    }
    return 0;
}

// Waits until the server's current graph connects the two ports (named in
// full, "client:port"); a cycle after that, data goes through.
inline bool WaitForConnection(jack_client_t* observer, const std::string& from, const std::string& to) {
    return WaitUntil([&] {
        jack_port_t* port = jack_port_by_name(observer, from.c_str());
        return port != nullptr && jack_port_connected_to(port, to.c_str()) != 0;
    });
}

// Waits until the port no longer exists or no longer connects to anything.
inline bool WaitForNoConnection(jack_client_t* observer, const std::string& port) {
    return WaitUntil([&] {
        jack_port_t* p = jack_port_by_name(observer, port.c_str());
        return p == nullptr || jack_port_connected(p) == 0;
    });
}

// Held by the tests that make and open MIDI ports, across test processes.
// The MIDI library opens a port by its place in the server's list, so a
// port made or removed by another test process at that moment can move
// the one asked for; the library looks again and retries, and this lock
// keeps the tests from racing each other at all.
class MidiPortsLock {
public:
    MidiPortsLock() : fd_(open("/tmp/quom-jack-midi-tests.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
        if (fd_ >= 0) flock(fd_, LOCK_EX);
    }
    ~MidiPortsLock() {
        if (fd_ >= 0) close(fd_);
    }
    MidiPortsLock(const MidiPortsLock&) = delete;
    MidiPortsLock& operator=(const MidiPortsLock&) = delete;

private:
    int fd_;
};

// A client of the test's own that watches the server's ports.
class Observer {
public:
    Observer() : client_(OpenWithin(OwnName("quom-observer"))) {}
    ~Observer() { CloseWithin(client_); }
    Observer(const Observer&) = delete;
    Observer& operator=(const Observer&) = delete;
    jack_client_t* Client() const { return client_; }

private:
    jack_client_t* client_ = nullptr;
};

}  // namespace jacktest

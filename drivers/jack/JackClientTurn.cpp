#include "jack/JackClientTurn.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace quom::drivers::jackturn {
namespace {

std::atomic<const CADClientTurn*> hostTurn{nullptr};

// The library's own turn, for when no host shares one.
struct OwnTurn {
    std::mutex mutex;
    std::condition_variable free;
    bool taken = false;
    int calls = 0;
};
// Never destroyed: a thread left waiting in libjack ends its call after
// the program's exit handlers have run.
OwnTurn& Own() {
    static OwnTurn* turn = new OwnTurn;
    return *turn;
}

}  // namespace

void SetHostTurn(const CADClientTurn* turn) { hostTurn.store(turn); }

bool Take(std::chrono::milliseconds limit) {
    if (const CADClientTurn* host = hostTurn.load()) return host->Take(static_cast<int>(limit.count())) != 0;
    OwnTurn& own = Own();
    std::unique_lock lock(own.mutex);
    if (!own.free.wait_for(lock, limit, [&] { return !own.taken && own.calls == 0; })) return false;
    own.taken = true;
    return true;
}

void Give() {
    if (const CADClientTurn* host = hostTurn.load()) return host->Give();
    OwnTurn& own = Own();
    std::lock_guard lock(own.mutex);
    own.taken = false;
    own.free.notify_all();
}

bool MakeRoomOn(const std::string& server, std::string& why) {
    const CADClientTurn* host = hostTurn.load();
    if (host == nullptr) return true;
    char text[256] = "";
    if (host->MakeRoomOn(server.c_str(), text, static_cast<int>(sizeof(text))) != 0) return true;
    why = text;
    return false;
}

void Opened(const std::string& server) {
    if (const CADClientTurn* host = hostTurn.load()) host->Opened(server.c_str());
}

void Closed() {
    if (const CADClientTurn* host = hostTurn.load()) host->Closed();
}

void BeginCall() {
    if (const CADClientTurn* host = hostTurn.load()) return host->BeginCall();
    OwnTurn& own = Own();
    std::lock_guard lock(own.mutex);
    ++own.calls;
}

void EndCall() {
    if (const CADClientTurn* host = hostTurn.load()) return host->EndCall();
    OwnTurn& own = Own();
    std::lock_guard lock(own.mutex);
    --own.calls;
    own.free.notify_all();
}

void ServerStopped() {
    if (const CADClientTurn* host = hostTurn.load()) host->ServerStopped();
}

}  // namespace quom::drivers::jackturn

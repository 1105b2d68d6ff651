#include <platform/JackClientGate.h>

#include <algorithm>
#include <cstdlib>

namespace platform {
namespace {
constexpr const char* ServerVariableName = "JACK_DEFAULT_SERVER";
// How long the end of a turn waits for a call into libjack that outlived
// it before the moved holders open their clients again.
constexpr std::chrono::seconds ComeBackWait{2};
}

JackClientGate& JackClientGate::Process() {
    // Never destroyed: a thread left waiting in libjack ends its call after
    // the program's exit handlers have run.
    static JackClientGate* gate = new JackClientGate;
    return *gate;
}

JackClientGate::JackClientGate() {
    const char* name = std::getenv(ServerVariableName);
    defaultServer = name != nullptr && name[0] != '\0' ? name : "default";
    // Set once here, so that naming another server later only replaces the
    // value of a variable that exists (the environment's table stays put
    // under threads that read it).
    if (name == nullptr) setenv(ServerVariableName, defaultServer.c_str(), 1);
}

std::string JackClientGate::Resolve(const std::string& name) const { return name.empty() ? defaultServer : name; }

bool JackClientGate::Take(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex);
    if (!free.wait_for(lock, limit, [&] { return !taken && calls == 0; })) return false;
    taken = true;
    return true;
}

void JackClientGate::Give() {
    std::vector<JackClientHolder*> comeBack;
    {
        std::unique_lock lock(mutex);
        // Behind an open or close still in libjack a new client would wait
        // as long: the holders stay without theirs until a later turn ends.
        if (!moved.empty() && !free.wait_for(lock, ComeBackWait, [&] { return calls == 0; })) {
            taken = false;
            free.notify_all();
            return;
        }
        comeBack.swap(moved);
        // Back to the new server when a client that cannot move went there,
        // else to where they were.
        if (!comeBack.empty() && fixedClients == 0) server = movedFrom;
    }
    if (!comeBack.empty()) {
        std::lock_guard lock(holdersMutex);
        for (JackClientHolder* holder : comeBack) {
            if (std::find(holders.begin(), holders.end(), holder) != holders.end()) holder->ComeBack();
        }
    }
    std::lock_guard lock(mutex);
    taken = false;
    free.notify_all();
}

bool JackClientGate::MakeRoomOn(const std::string& name, std::string& why) {
    const std::string target = Resolve(name);
    {
        std::lock_guard lock(mutex);
        if (fixedClients == 0 && holderCount == 0) {
            server = target;
            stopped.store(false);
            return true;
        }
        if (server == target && !stopped.load()) return true;
        if (fixedClients > 0) {
            why = stopped.load() ? "the JACK server stopped, and the audio driver's client of it is still open"
                          : "the audio driver's JACK client is on the server \"" + server + "\"";
            return false;
        }
        if (moved.empty()) movedFrom = server;
    }
    std::lock_guard holdersLock(holdersMutex);
    for (JackClientHolder* holder : holders) holder->LetGo();
    std::lock_guard lock(mutex);
    for (JackClientHolder* holder : holders) {
        if (std::find(moved.begin(), moved.end(), holder) == moved.end()) moved.push_back(holder);
    }
    server = target;
    stopped.store(false);
    return true;
}

std::string JackClientGate::Server() const {
    std::lock_guard lock(mutex);
    return fixedClients > 0 || holderCount > 0 ? server : defaultServer;
}

void JackClientGate::FixedOpened(const std::string& name) {
    std::lock_guard lock(mutex);
    server = Resolve(name);
    ++fixedClients;
}

void JackClientGate::FixedClosed() {
    std::lock_guard lock(mutex);
    fixedClients = std::max(fixedClients - 1, 0);
}

void JackClientGate::BeginCall() {
    std::lock_guard lock(mutex);
    ++calls;
}

void JackClientGate::EndCall() {
    std::lock_guard lock(mutex);
    calls = std::max(calls - 1, 0);
    free.notify_all();
}

void JackClientGate::ServerStopped() { stopped.store(true); }

void JackClientGate::Add(JackClientHolder* holder) {
    std::lock_guard lock(holdersMutex);
    holders.push_back(holder);
    std::lock_guard countLock(mutex);
    holderCount = static_cast<int>(holders.size());
}

void JackClientGate::Remove(JackClientHolder* holder) {
    std::lock_guard lock(holdersMutex);
    holders.erase(std::remove(holders.begin(), holders.end(), holder), holders.end());
    std::lock_guard countLock(mutex);
    holderCount = static_cast<int>(holders.size());
    moved.erase(std::remove(moved.begin(), moved.end(), holder), moved.end());
}

JackClientGate::ServerVariable::ServerVariable(JackClientGate& gate) : gate(gate) {
    const std::string name = gate.Server();
    const char* now = std::getenv(ServerVariableName);
    if (now == nullptr || name != now) {
        setenv(ServerVariableName, name.c_str(), 1);
        changed = true;
    }
}

JackClientGate::ServerVariable::~ServerVariable() {
    if (changed) setenv(ServerVariableName, gate.defaultServer.c_str(), 1);
}

}  // namespace platform

#include <platform/JackClientGate.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {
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
    // Read once: every client is opened on a server named outright, so the
    // environment is never written under threads that read it.
    const char* name = std::getenv("JACK_DEFAULT_SERVER");
    defaultServer = name != nullptr && name[0] != '\0' ? name : "default";
}

std::string JackClientGate::Resolve(const std::string& name) const { return name.empty() ? defaultServer : name; }

bool JackClientGate::Take(std::chrono::milliseconds limit) { return turn.Take(limit); }

void JackClientGate::Give() {
    std::vector<JackClientHolder*> comeBack;
    {
        std::unique_lock lock(mutex);
        // Behind an open or close still in libjack a new client would wait
        // as long: the holders stay without theirs until a later turn ends.
        if (!moved.empty()) {
            lock.unlock();
            const bool noCalls = turn.WaitForCalls(ComeBackWait);
            lock.lock();
            if (!noCalls) {
                lock.unlock();
                turn.Give();
                return;
            }
        }
        comeBack.swap(moved);
        // Back to the new server when a client that cannot move went there,
        // else to where they were.
        if (!comeBack.empty() && fixedClients == 0) server = movedFrom;
    }
    if (!comeBack.empty()) {
        std::lock_guard lock(holdersMutex);
        for (std::size_t i = 0; i < comeBack.size(); ++i) {
            if (CallInFlight(comeBack, i)) break;
            JackClientHolder* holder = comeBack[i];
            if (std::find(holders.begin(), holders.end(), holder) != holders.end()) holder->ComeBack();
        }
    }
    turn.Give();
}

bool JackClientGate::CallInFlight(const std::vector<JackClientHolder*>& comeBack, std::size_t next) {
    if (!turn.CallInFlight()) return false;
    std::lock_guard lock(mutex);
    // An open or a connection of the last holder outlived its limit and is
    // still in libjack: nothing opens beside it. The rest come back at the
    // end of a later turn.
    if (moved.empty()) movedFrom = server;
    for (std::size_t i = next; i < comeBack.size(); ++i) {
        if (std::find(moved.begin(), moved.end(), comeBack[i]) == moved.end()) moved.push_back(comeBack[i]);
    }
    return true;
}

bool JackClientGate::MakeRoomOn(const std::string& name, std::string& why) {
    const std::string target = Resolve(name);
    std::unique_lock holdersLock(holdersMutex);
    {
        std::lock_guard lock(mutex);
        if (fixedClients == 0 && holderCount == 0) {
            if (server != target || stopped.load()) generation.fetch_add(1);
            server = target;
            stopped.store(false);
            return true;
        }
        if (server == target && !stopped.load()) {
            // Holders whose server was away when they came back try again
            // once this turn ends.
            for (JackClientHolder* holder : holders) {
                if (!holder->HasClient() && std::find(moved.begin(), moved.end(), holder) == moved.end()) {
                    if (moved.empty()) movedFrom = server;
                    moved.push_back(holder);
                }
            }
            return true;
        }
        if (fixedClients > 0) {
            why = stopped.load() ? "the JACK server stopped, and the audio driver's client of it is still open"
                                 : "the audio driver's JACK client is on the server \"" + server + "\"";
            return false;
        }
        if (moved.empty()) movedFrom = server;
        // From here on a stop heard by the clients being let go is old news.
        generation.fetch_add(1);
    }
    for (JackClientHolder* holder : holders) holder->LetGo();
    std::unique_lock lock(mutex);
    for (JackClientHolder* holder : holders) {
        if (std::find(moved.begin(), moved.end(), holder) == moved.end()) moved.push_back(holder);
    }
    server = target;
    stopped.store(false);
    holdersLock.unlock();
    lock.unlock();
    // No client opens while one of this turn's closes is still in libjack:
    // it could be handed the address of the one being closed.
    if (!turn.WaitForCalls(JackCloseLimit)) {
        why = "a JACK client of the studio did not close within " + std::to_string(JackCloseLimit.count()) +
              " ms; no other opens until it has";
        Tell("JACK: " + why);
        return false;
    }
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
    // The stop was news of clients that are all closed now.
    if (fixedClients == 0 && holderCount == 0 && stopped.load()) {
        stopped.store(false);
        generation.fetch_add(1);
    }
}

void JackClientGate::BeginCall() { turn.BeginCall(); }

void JackClientGate::EndCall() { turn.EndCall(); }

void JackClientGate::ServerStopped(std::uint64_t clientGeneration) {
    if (clientGeneration == generation.load()) stopped.store(true);
}

void JackClientGate::ServerStopped() { stopped.store(true); }

bool JackClientGate::HoldersAway() const {
    std::lock_guard holdersLock(holdersMutex);
    if (turn.Taken()) return false;
    std::lock_guard lock(mutex);
    if (fixedClients > 0 || holders.empty()) return false;
    if (stopped.load()) return true;
    return std::any_of(holders.begin(), holders.end(), [](const JackClientHolder* h) { return !h->HasClient(); });
}

void JackClientGate::WatchHolders() {
    std::lock_guard lock(holdersMutex);
    for (JackClientHolder* holder : holders) holder->Watch();
}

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

void JackClientGate::SetMessageFunction(MessageFunction tell) { tellUser.store(tell); }

void JackClientGate::ClearMessageFunction(MessageFunction tell) { tellUser.compare_exchange_strong(tell, nullptr); }

void JackClientGate::Tell(const std::string& text) {
    if (MessageFunction tell = tellUser.load()) tell(text.c_str());
    else std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace platform

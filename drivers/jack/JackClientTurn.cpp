#include "jack/JackClientTurn.h"

#include <platform/JackCalls.h>

#include <atomic>

namespace quom::drivers::jackturn {
namespace {

std::atomic<const CADClientTurn*> hostTurn{nullptr};

// The library's own turn, for when no host shares one. Never destroyed: a
// thread left waiting in libjack ends its call after the program's exit
// handlers have run.
platform::JackTurnState& Own() {
    static auto* turn = new platform::JackTurnState;
    return *turn;
}

}  // namespace

void SetHostTurn(const CADClientTurn* turn) { hostTurn.store(turn); }

bool Take(std::chrono::milliseconds limit) {
    if (const CADClientTurn* host = hostTurn.load()) return host->Take(static_cast<int>(limit.count())) != 0;
    return Own().Take(limit);
}

void Give() {
    if (const CADClientTurn* host = hostTurn.load()) return host->Give();
    Own().Give();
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
    Own().BeginCall();
}

void EndCall() {
    if (const CADClientTurn* host = hostTurn.load()) return host->EndCall();
    Own().EndCall();
}

void ServerStopped() {
    if (const CADClientTurn* host = hostTurn.load()) host->ServerStopped();
}

}  // namespace quom::drivers::jackturn

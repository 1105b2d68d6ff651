/*
 * Adapts the process-wide JACK client gate to the C-style function table a driver library
 * receives. Each plain function forwards to the gate singleton, turning bools into 1 or 0, null
 * server names into empty strings and the failure reason into the caller's buffer. The table is a
 * namespace-scope constant, so the pointer HostClientTurn returns stays valid.
 */
#include "driverhost/DriverClientTurn.h"

#include <platform/JackClientGate.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

platform::JackClientGate& Gate() { return platform::JackClientGate::Process(); }

int Take(int limitMs) { return Gate().Take(std::chrono::milliseconds(limitMs)) ? 1 : 0; }

int MakeRoomOn(const char* server, char* why, int whySize) {
    std::string reason;
    if (Gate().MakeRoomOn(server != nullptr ? server : "", reason))
        return 1;
    if (why != nullptr && whySize > 0)
        std::snprintf(why, static_cast<std::size_t>(whySize), "%s", reason.c_str());
    return 0;
}

void Opened(const char* server) { Gate().FixedOpened(server != nullptr ? server : ""); }
void Closed() { Gate().FixedClosed(); }
void Give() { Gate().Give(); }
void BeginCall() { Gate().BeginCall(); }
void EndCall() { Gate().EndCall(); }
void ServerStopped() { Gate().ServerStopped(); }

const CADClientTurn turn{Take, MakeRoomOn, Opened, Closed, Give, BeginCall, EndCall, ServerStopped};

}  // namespace

const CADClientTurn* HostClientTurn() { return &turn; }

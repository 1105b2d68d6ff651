// The turn in which the driver opens and closes its JACK client, shared
// with the host's own JACK clients (its MIDI ports) through the record the
// host hands the library. Without one (a host that shares nothing) the
// library keeps a turn of its own, for its own clients.
#pragma once

#include <quom/WaveOutputDriver.h>

#include <chrono>
#include <string>

namespace quom::drivers::jackturn {

// Before any driver object of the library is made (the library's export).
void SetHostTurn(const CADClientTurn* turn);

bool Take(std::chrono::milliseconds limit);
void Give();
// With the turn: false, with why, when the host cannot make room for a
// client on server.
bool MakeRoomOn(const std::string& server, std::string& why);
void Opened(const std::string& server);
void Closed();
void BeginCall();
void EndCall();
// libjack's shutdown callback: raises a flag only.
void ServerStopped();

}  // namespace quom::drivers::jackturn

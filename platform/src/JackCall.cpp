/*
 * Ties a call run by JackCallThread to the process's JACK gate, counted from before its thread
 * starts until it returns.
 */
#include "JackCall.h"

#include <platform/JackClientGate.h>

namespace platform {

JackCall::JackCall(std::function<void()> call)
    : thread(
          std::move(call), [] { JackClientGate::Process().BeginCall(); },
          [] { JackClientGate::Process().EndCall(); }) {}

}  // namespace platform

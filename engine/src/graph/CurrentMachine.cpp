/*
 * A thread_local pointer, null on each new thread until set.
 */
#include "graph/CurrentMachine.h"

namespace {
thread_local CHostMachine* currentMachine = nullptr;
}

CHostMachine* GetCurrentMachine() { return currentMachine; }
void SetCurrentMachine(CHostMachine* machine) { currentMachine = machine; }

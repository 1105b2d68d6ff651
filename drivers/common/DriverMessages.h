// What a driver tells the user: why its device did not open or stopped
// working. The text goes to the terminal and, when the host gave the
// library its message function (the SetADMessageFunction export), to the
// host, which shows it in its window.
#pragma once

#include <quom/WaveOutputDriver.h>

namespace quom::drivers {

// The host's function for every driver object of this library; null
// leaves the terminal alone. Any thread.
void SetMessageFunction(DriverMessageFunction function);

// Formats the text into a buffer of its own (nothing is allocated) and
// hands it on. Any thread but one inside the host's audio callback.
void TellUser(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace quom::drivers

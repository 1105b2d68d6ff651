// Faults of libjack on demand: a test program built with JackFaults.cpp
// defines jack_client_open and jack_client_close itself, and the libraries
// loaded into it (a driver library, RtMidi) call these. Unless a fault is
// asked for they call libjack's own.
#pragma once

#include <chrono>

namespace jackfaults {

// The next `count` client opens fail as a server does that loses a client
// while it registers another (status JackFailure | JackServerError).
void FailOpens(int count);
int FailedOpens();

// While held, every jack_client_close waits inside; Release lets them all
// go on to libjack's close.
void HoldCloses();
void ReleaseCloses();
// Waits until `count` closes have been held in all; false after the limit.
bool WaitForHeldCloses(int count, std::chrono::milliseconds limit);
// Waits until `count` of the closes held since HoldCloses have returned
// from libjack's close; false after the limit.
bool WaitForFinishedHeldCloses(int count, std::chrono::milliseconds limit);

// While held, every jack_client_open waits inside, as behind the open lock
// of a libjack whose close never returned; Release lets them go on.
void HoldOpens();
void ReleaseOpens();
// Waits until `count` opens have been held since HoldOpens; false after the
// limit.
bool WaitForHeldOpens(int count, std::chrono::milliseconds limit);
// Waits until `count` of the opens held since HoldOpens have returned from
// libjack's open; false after the limit.
bool WaitForFinishedHeldOpens(int count, std::chrono::milliseconds limit);

}  // namespace jackfaults

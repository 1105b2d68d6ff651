// MIDI ports on JACK, through libjack itself: each port object is a client
// of its own with one MIDI port, opened and closed in the process's JACK
// turns on the gate's server (named outright, never through the
// environment), and it tells the gate when its server stops.
//
// An output's Send never waits: it puts the message into a lock-free ring
// that the client's process callback drains into the port, and drops it,
// counted, when the ring is full, the server is gone or another sender is
// in the middle of a message. An input's callback runs on the client's
// process thread.
#pragma once

#include <platform/MidiDevices.h>

#include <memory>
#include <string>

namespace platform {

// Null, with a reason, when no client could be opened now.
std::unique_ptr<MidiIn> CreateJackMidiIn(const std::string& clientName, std::string& error);
std::unique_ptr<MidiOut> CreateJackMidiOut(const std::string& clientName, std::string& error);

}  // namespace platform

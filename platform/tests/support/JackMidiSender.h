// A test's MIDI sender on JACK: an RtMidi output on a virtual port. RtMidi's
// JACK output frees the ring its process callback reads before it closes
// its client, so one destroyed while the server runs that callback can
// have it read freed memory. A sender therefore only closes its port when
// the test is done with it (the callback then returns at once) and lives
// on until the process ends.
#pragma once

#include <RtMidi.h>

#include <string>
#include <vector>

namespace jacktest {

class JackMidiSender {
public:
    JackMidiSender(const std::string& clientName, const std::string& portName)
        : out_(new RtMidiOut(RtMidi::UNIX_JACK, clientName))
    {
        out_->openVirtualPort(portName);
    }
    ~JackMidiSender()
    {
        out_->closePort();
        // Reachable to the end, so the leak checker does not count it.
        static auto* kept = new std::vector<RtMidiOut*>;
        kept->push_back(out_);
    }
    JackMidiSender(const JackMidiSender&) = delete;
    JackMidiSender& operator=(const JackMidiSender&) = delete;

    void sendMessage(const unsigned char* message, size_t size) { out_->sendMessage(message, size); }

private:
    RtMidiOut* out_;
};

}  // namespace jacktest

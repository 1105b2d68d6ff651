// MIDI input and output ports, as the host needs them: listed by name,
// opened by name or index, short messages only. No call throws; failures
// return false and leave a text in LastError.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

enum class MidiBackend { AlsaSequencer, Jack };

class MidiIn {
public:
    // Called on the MIDI system's own thread (for JACK its process thread:
    // keep it short and never wait long in it). Data bytes a message lacks are 0.
    using Callback = std::function<void(std::uint8_t status, std::uint8_t data1, std::uint8_t data2)>;

    virtual ~MidiIn() = default;
    virtual std::vector<std::string> PortNames() = 0;
    // Opening closes a port open before.
    virtual bool Open(unsigned index, Callback callback) = 0;
    virtual bool OpenByName(const std::string& name, Callback callback) = 0;
    // Once Close returns, the callback is not running and is not called again.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual std::string LastError() const = 0;
};

class MidiOut {
public:
    virtual ~MidiOut() = default;
    virtual std::vector<std::string> PortNames() = 0;
    virtual bool Open(unsigned index) = 0;
    virtual bool OpenByName(const std::string& name) = 0;
    virtual void Close() = 0;
    // Never waits: the audio thread asks it before it sends.
    virtual bool IsOpen() const = 0;
    // A packed short message (MidiMessage.h), as many bytes as its status
    // says. Never waits: false for a port that is not open, a message that
    // is not short, or one the port cannot take now (dropped and counted).
    virtual bool Send(std::uint32_t packed) = 0;
    // Messages dropped because the port could not take them without waiting.
    virtual std::uint64_t DroppedMessages() const { return 0; }
    virtual std::string LastError() const = 0;
};

// The MIDI systems this build reaches, of the two above.
std::vector<MidiBackend> AvailableMidiBackends();
const char* MidiBackendName(MidiBackend api);

// Ports of the ALSA sequencer through RtMidi, and ports on JACK through
// libjack (JackMidiPorts.h: a client of their own, named after clientName,
// opened in the process's JACK turns). clientName names this program to the
// MIDI system. Null, with a reason, when the MIDI system cannot be reached.
std::unique_ptr<MidiIn> CreateMidiIn(MidiBackend api, const std::string& clientName, std::string& error);
std::unique_ptr<MidiOut> CreateMidiOut(MidiBackend api, const std::string& clientName, std::string& error);

}  // namespace platform

// MIDI ports of the ALSA sequencer over RtMidi. RtMidi reports errors
// through a callback that we set on every object (RtMidiErrors.h), so that
// none of its exceptions reach our callers; the few calls that may still
// throw (the constructors) are caught here.
//
// The ports on JACK do not go through RtMidi (JackMidiPorts.cpp): its JACK
// backend cannot name a server, hears no server stop, opens its client
// lazily outside any turn and spins in its send until the server's cycles
// make room.
#include "JackMidiPorts.h"
#include "MidiSendFailures.h"
#include "RtMidiErrors.h"

#include <platform/MidiDevices.h>
#include <platform/MidiMessage.h>

#include <RtMidi.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace platform {
namespace {

bool IsCompiled(MidiBackend api) {
    for (MidiBackend a : AvailableMidiBackends())
        if (a == api) return true;
    return false;
}

void IgnoreErrors(RtMidiError::Type, const std::string&, void*) {}

template <typename Port>
std::vector<std::string> ListPorts(Port& port, RtMidiErrors& errors, std::string& lastError) {
    std::vector<std::string> names;
    errors.Clear();
    try {
        unsigned count = port.getPortCount();
        for (unsigned i = 0; i < count; ++i) names.push_back(port.getPortName(i));
    } catch (const std::exception& e) {
        lastError = e.what();
        return {};
    }
    if (!errors.error.empty()) lastError = errors.error;
    return names;
}

template <typename Port>
bool OpenPort(Port& port, unsigned index, const char* ownPortName, const char* direction,
              RtMidiErrors& errors, std::string& lastError) {
    errors.Clear();
    try {
        unsigned count = port.getPortCount();
        if (index >= count) {
            lastError = std::string("there is no MIDI ") + direction + " port " + std::to_string(index) +
                        " (" + std::to_string(count) + " found)";
            return false;
        }
        port.openPort(index, ownPortName);
    } catch (const std::exception& e) {
        lastError = e.what();
        return false;
    }
    if (!errors.error.empty() || !port.isPortOpen()) {
        lastError = !errors.error.empty() ? errors.error
                    : !errors.warning.empty()
                        ? errors.warning
                        : std::string("cannot open MIDI ") + direction + " port " + std::to_string(index);
        try {
            port.closePort();
        } catch (const std::exception&) {
        }
        return false;
    }
    return true;
}

// RtMidi opens a port by its index in a list it makes anew, and another
// program may add or remove a port between our look-up and that list: the
// list is taken again after the open, and when the ports up to ours changed
// meanwhile the port is opened once more. -1: no port has the name; 0:
// failed (lastError says why); 1: open.
template <typename Port>
int OpenNamedPort(Port& port, const std::string& name, const char* ownPortName, const char* direction,
                  RtMidiErrors& errors, std::string& lastError) {
    std::vector<std::string> before = ListPorts(port, errors, lastError);
    for (int attempt = 0; attempt < 8; ++attempt) {
        const auto found = std::find(before.begin(), before.end(), name);
        if (found == before.end()) return -1;
        const auto index = static_cast<unsigned>(found - before.begin());
        if (!OpenPort(port, index, ownPortName, direction, errors, lastError)) return 0;
        std::vector<std::string> after = ListPorts(port, errors, lastError);
        if (after.size() > index && std::equal(before.begin(), found + 1, after.begin())) return 1;
        try {
            port.closePort();
        } catch (const std::exception&) {
        }
        before = std::move(after);
    }
    lastError = std::string("the MIDI ") + direction + " ports kept changing while \"" + name + "\" was opened";
    return 0;
}

// Makes RtMidi's object for the ALSA sequencer; null, with a reason, when
// the sequencer cannot be reached.
template <typename Rt>
std::unique_ptr<Rt> NewRtMidi(const std::string& clientName, std::string& error) {
    if (!IsCompiled(MidiBackend::AlsaSequencer)) {
        error = "MIDI through the ALSA sequencer is not available in this build";
        return nullptr;
    }
    try {
        auto port = std::make_unique<Rt>(RtMidi::LINUX_ALSA, clientName);
        if (port->getCurrentApi() == RtMidi::LINUX_ALSA) return port;
    } catch (const RtMidiError& e) {
        error = e.getMessage();
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (error.empty()) error = "cannot reach the ALSA sequencer";
    return nullptr;
}

// What both directions share: RtMidi's object and the name of the open port.
template <typename Rt>
class RtMidiPortBase {
protected:
    explicit RtMidiPortBase(std::unique_ptr<Rt> port) : port_(std::move(port)) {
        port_->setErrorCallback(&RtMidiErrors::Report, &errors_);
    }
    // The name of port index.
    std::string NameOf(unsigned index) {
        try {
            return index < port_->getPortCount() ? port_->getPortName(index) : std::string();
        } catch (const std::exception&) {
            return {};
        }
    }

    std::unique_ptr<Rt> port_;
    RtMidiErrors errors_;
    mutable std::mutex mutex_;
    // Whether a port is open, for IsOpen, which never waits.
    std::atomic<bool> open_{false};
    std::string lastError_;
};

class RtMidiInPort : public RtMidiPortBase<RtMidiIn>, public MidiIn {
public:
    explicit RtMidiInPort(std::unique_ptr<RtMidiIn> port) : RtMidiPortBase(std::move(port)) {
        port_->setCallback(&RtMidiInPort::Receive, this);
    }
    ~RtMidiInPort() override {
        // Closing the port ends RtMidi's input thread; only then may its
        // callback be taken away, since RtMidi reads it unguarded there.
        Close();
        std::lock_guard lock(mutex_);
        port_->setErrorCallback(&IgnoreErrors, nullptr);
        port_->cancelCallback();
        port_.reset();
    }

    std::vector<std::string> PortNames() override {
        std::lock_guard lock(mutex_);
        return ListPorts(*port_, errors_, lastError_);
    }
    bool Open(unsigned index, Callback callback) override {
        std::lock_guard lock(mutex_);
        CloseLocked();
        callback_ = std::move(callback);
        delivering_.store(true);
        if (!OpenPort(*port_, index, "MIDI In", "input", errors_, lastError_)) {
            StopDelivering();
            callback_ = nullptr;
            return false;
        }
        open_.store(true);
        return true;
    }
    bool OpenByName(const std::string& name, Callback callback) override {
        std::lock_guard lock(mutex_);
        CloseLocked();
        callback_ = std::move(callback);
        delivering_.store(true);
        const int opened = OpenNamedPort(*port_, name, "MIDI In", "input", errors_, lastError_);
        if (opened != 1) {
            StopDelivering();
            callback_ = nullptr;
            if (opened < 0) lastError_ = "there is no MIDI input port named \"" + name + "\"";
            return false;
        }
        open_.store(true);
        return true;
    }
    void Close() override {
        std::lock_guard lock(mutex_);
        CloseLocked();
    }
    bool IsOpen() const override { return open_.load(); }
    std::string LastError() const override {
        std::lock_guard lock(mutex_);
        return lastError_;
    }

private:
    static void Receive(double, std::vector<unsigned char>* message, void* self) {
        auto* in = static_cast<RtMidiInPort*>(self);
        // Counted before looking at the flag, so that Close can wait for us.
        in->inCallback_.fetch_add(1);
        if (in->delivering_.load() && message && !message->empty() && message->size() <= 3 &&
            (*message)[0] >= 0x80) {
            std::uint8_t d1 = message->size() > 1 ? (*message)[1] : 0;
            std::uint8_t d2 = message->size() > 2 ? (*message)[2] : 0;
            in->callback_((*message)[0], d1, d2);
        }
        in->inCallback_.fetch_sub(1);
    }
    void StopDelivering() {
        delivering_.store(false);
        while (inCallback_.load() != 0) std::this_thread::yield();
    }
    void CloseLocked() {
        open_.store(false);
        StopDelivering();
        try {
            if (port_->isPortOpen()) port_->closePort();
        } catch (const std::exception&) {
        }
        callback_ = nullptr;
    }

    Callback callback_;
    std::atomic<bool> delivering_{false};
    std::atomic<int> inCallback_{0};
};

class RtMidiOutPort : public RtMidiPortBase<RtMidiOut>, public MidiOut {
public:
    explicit RtMidiOutPort(std::unique_ptr<RtMidiOut> port) : RtMidiPortBase(std::move(port)) {}
    ~RtMidiOutPort() override {
        Close();
        std::lock_guard lock(mutex_);
        port_->setErrorCallback(&IgnoreErrors, nullptr);
        port_.reset();
    }

    std::vector<std::string> PortNames() override {
        std::lock_guard lock(mutex_);
        sendFailures_.Clear();
        return ListPorts(*port_, errors_, lastError_);
    }
    bool Open(unsigned index) override {
        std::lock_guard lock(mutex_);
        sendFailures_.Clear();
        CloseLocked();
        if (!OpenPort(*port_, index, "MIDI Out", "output", errors_, lastError_)) return false;
        open_.store(true);
        return true;
    }
    bool OpenByName(const std::string& name) override {
        std::lock_guard lock(mutex_);
        sendFailures_.Clear();
        CloseLocked();
        const int opened = OpenNamedPort(*port_, name, "MIDI Out", "output", errors_, lastError_);
        if (opened < 0) lastError_ = "there is no MIDI output port named \"" + name + "\"";
        open_.store(opened == 1);
        return opened == 1;
    }
    void Close() override {
        std::lock_guard lock(mutex_);
        CloseLocked();
    }
    bool IsOpen() const override { return open_.load(); }
    // Machines send from the audio thread: a failure keeps a fixed text and
    // allocates nothing of ours. While the port is being opened or closed
    // the message is dropped, counted, rather than waited for; the ALSA
    // sequencer's own send does not wait.
    bool Send(std::uint32_t packed) override {
        std::uint8_t bytes[3];
        std::size_t length = UnpackMidiMessage(packed, bytes);
        if (length == 0) {
            sendFailures_.Fail("not a short MIDI message");
            return false;
        }
        std::unique_lock lock(mutex_, std::try_to_lock);
        if (!lock) {
            sendFailures_.Drop("the MIDI output was busy");
            return false;
        }
        if (!open_.load()) {
            sendFailures_.Fail("no MIDI output port is open");
            return false;
        }
        // RtMidi's error callback only raises a flag meanwhile.
        errors_.BeginSend();
        bool sent = true;
        try {
            port_->sendMessage(bytes, length);
        } catch (const std::exception&) {
            sent = false;
        }
        if (!errors_.EndSend() || !sent) {
            sendFailures_.Fail("the MIDI message could not be sent");
            return false;
        }
        return true;
    }
    std::uint64_t DroppedMessages() const override { return sendFailures_.Dropped(); }
    std::string LastError() const override {
        std::lock_guard lock(mutex_);
        return sendFailures_.Or(lastError_);
    }

private:
    void CloseLocked() {
        open_.store(false);
        try {
            if (port_->isPortOpen()) port_->closePort();
        } catch (const std::exception&) {
        }
    }

    MidiSendFailures sendFailures_;
};

}  // namespace

std::vector<MidiBackend> AvailableMidiBackends() {
    std::vector<RtMidi::Api> compiled;
    RtMidi::getCompiledApi(compiled);
    std::vector<MidiBackend> apis;
    if (std::find(compiled.begin(), compiled.end(), RtMidi::LINUX_ALSA) != compiled.end())
        apis.push_back(MidiBackend::AlsaSequencer);
    apis.push_back(MidiBackend::Jack);
    return apis;
}

const char* MidiBackendName(MidiBackend api) { return api == MidiBackend::Jack ? "JACK" : "ALSA sequencer"; }

std::unique_ptr<MidiIn> CreateMidiIn(MidiBackend api, const std::string& clientName, std::string& error) {
    if (api == MidiBackend::Jack) return CreateJackMidiIn(clientName, error);
    auto rt = NewRtMidi<RtMidiIn>(clientName, error);
    return rt ? std::make_unique<RtMidiInPort>(std::move(rt)) : nullptr;
}

std::unique_ptr<MidiOut> CreateMidiOut(MidiBackend api, const std::string& clientName, std::string& error) {
    if (api == MidiBackend::Jack) return CreateJackMidiOut(clientName, error);
    auto rt = NewRtMidi<RtMidiOut>(clientName, error);
    return rt ? std::make_unique<RtMidiOutPort>(std::move(rt)) : nullptr;
}

}  // namespace platform

// MIDI ports over RtMidi. RtMidi reports errors through a callback that we
// set on every object, so that none of its exceptions reach our callers; the
// few calls that may still throw (the constructors) are caught here.
//
// Over JACK each port object holds a client of its own from its making to
// its end, so making and ending one goes through the process's JACK gate,
// and the port follows the process to another server when the gate asks.
#include <platform/JackClientGate.h>
#include <platform/MidiDevices.h>
#include <platform/MidiMessage.h>

#include <RtMidi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform {
namespace {

RtMidi::Api ToRtMidi(MidiBackend api) { return api == MidiBackend::Jack ? RtMidi::UNIX_JACK : RtMidi::LINUX_ALSA; }

bool IsCompiled(MidiBackend api) {
    for (MidiBackend a : AvailableMidiBackends())
        if (a == api) return true;
    return false;
}

// Collects what RtMidi reports during one call.
struct RtMidiErrors {
    std::string error;    // the first error of the call
    std::string warning;  // the last warning, for when a call fails quietly

    void Clear() {
        error.clear();
        warning.clear();
    }
    static void Report(RtMidiError::Type type, const std::string& text, void* self) {
        auto* errors = static_cast<RtMidiErrors*>(self);
        if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING) errors->warning = text;
        else if (errors->error.empty()) errors->error = text;
    }
};

void IgnoreErrors(RtMidiError::Type, const std::string&, void*) {}

// libjack may never return from closing a client, and RtMidi closes its
// client when it is destroyed: that happens on a thread of its own, and after
// the limit we go on without it. The object is left holding nothing of ours.
// A JACK client's close is counted by the gate, whose next turn waits for it.
constexpr std::chrono::seconds DestroyLimit{2};
// How long making or ending a port waits for the JACK gate's turn.
constexpr std::chrono::seconds TurnLimit{10};

template <typename Rt>
void DestroyWithin(std::unique_ptr<Rt> port, bool jack) {
    if (!port) return;
    port->setErrorCallback(&IgnoreErrors, nullptr);
    std::promise<void> destroyed;
    std::future<void> done = destroyed.get_future();
    JackClientGate& gate = JackClientGate::Process();
    if (jack) gate.BeginCall();
    try {
        std::thread([port = std::move(port), destroyed = std::move(destroyed), jack, &gate]() mutable {
            port.reset();
            if (jack) gate.EndCall();
            destroyed.set_value();
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had (the object went with the failed thread's
        // lambda, destroyed here): nothing is left to wait for.
        if (jack) gate.EndCall();
        return;
    }
    if (done.wait_for(DestroyLimit) != std::future_status::ready) {
        std::fprintf(stderr, "MIDI: the port's client did not close within %lld s; going on without it\n",
                     static_cast<long long>(DestroyLimit.count()));
    }
}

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

// Makes RtMidi's object of api; null, with a reason, when the MIDI system
// cannot be reached. Over JACK the caller holds the gate's turn: the client
// opens on the gate's server.
template <typename Rt>
std::unique_ptr<Rt> NewRtMidi(MidiBackend api, const std::string& clientName, std::string& error) {
    if (!IsCompiled(api)) {
        error = std::string("MIDI through ") + MidiBackendName(api) + " is not available in this build";
        return nullptr;
    }
    try {
        auto make = [&] { return std::make_unique<Rt>(ToRtMidi(api), clientName); };
        auto port = api == MidiBackend::Jack ? JackClientGate::Process().OnServer(make) : make();
        if (port->getCurrentApi() != ToRtMidi(api)) {
            error = std::string("cannot reach ") + MidiBackendName(api) + " MIDI";
            return nullptr;
        }
        return port;
    } catch (const RtMidiError& e) {
        error = e.getMessage();
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (error.empty()) error = std::string("cannot reach ") + MidiBackendName(api) + " MIDI";
    return nullptr;
}

// What both directions share: RtMidi's object, made anew when the gate
// moves the port to another server, and the name of the open port, to open
// it again there.
template <typename Rt>
class RtMidiPortBase : public JackClientHolder {
protected:
    RtMidiPortBase(MidiBackend api, std::string clientName, std::unique_ptr<Rt> port)
        : api_(api), clientName_(std::move(clientName)), port_(std::move(port)) {
        port_->setErrorCallback(&RtMidiErrors::Report, &errors_);
        // Made in the gate's turn (MakePort): no move can pass us by.
        if (api_ == MidiBackend::Jack) JackClientGate::Process().Add(this);
    }
    // Ends RtMidi's object and its client; the derived class has stopped
    // its callbacks.
    void End() {
        if (api_ != MidiBackend::Jack) {
            DestroyWithin(std::move(port_), false);
            return;
        }
        // Without the turn (libjack stuck for good) the client is closed
        // all the same: libjack's own lock orders it behind what holds it.
        JackTurn turn(TurnLimit);
        JackClientGate::Process().Remove(this);
        std::lock_guard lock(mutex_);
        DestroyWithin(std::move(port_), true);
    }
    // With mutex_ held: a new RtMidi object, its client on the gate's server.
    bool MakeClient() {
        std::string error;
        port_ = NewRtMidi<Rt>(api_, clientName_, error);
        if (!port_) {
            lastError_ = error;
            return false;
        }
        port_->setErrorCallback(&RtMidiErrors::Report, &errors_);
        return true;
    }
    // The name of port index, to open it again on another server.
    std::string NameOf(unsigned index) {
        try {
            return index < port_->getPortCount() ? port_->getPortName(index) : std::string();
        } catch (const std::exception&) {
            return {};
        }
    }
    bool NoClient() {
        if (port_) return false;
        lastError_ = "the MIDI port has no JACK client (its server went away)";
        return true;
    }

    const MidiBackend api_;
    const std::string clientName_;
    std::unique_ptr<Rt> port_;  // null while the gate moves the port, or after a failed move
    RtMidiErrors errors_;
    mutable std::mutex mutex_;
    std::string lastError_;
    std::string openName_;  // the port that is open, by name; empty: none
};

class RtMidiInPort : public RtMidiPortBase<RtMidiIn>, public MidiIn {
public:
    RtMidiInPort(MidiBackend api, std::string clientName, std::unique_ptr<RtMidiIn> port)
        : RtMidiPortBase(api, std::move(clientName), std::move(port)) {
        port_->setCallback(&RtMidiInPort::Receive, this);
    }
    ~RtMidiInPort() override {
        Close();
        {
            // RtMidi must call us no more before our members go.
            std::lock_guard lock(mutex_);
            if (port_) {
                port_->setErrorCallback(&IgnoreErrors, nullptr);
                port_->cancelCallback();
            }
        }
        End();
    }

    std::vector<std::string> PortNames() override {
        std::lock_guard lock(mutex_);
        if (NoClient()) return {};
        return ListPorts(*port_, errors_, lastError_);
    }
    bool Open(unsigned index, Callback callback) override {
        std::lock_guard lock(mutex_);
        CloseLocked();
        if (NoClient()) return false;
        callback_ = std::move(callback);
        delivering_.store(true);
        if (!OpenPort(*port_, index, "MIDI In", "input", errors_, lastError_)) {
            StopDelivering();
            callback_ = nullptr;
            return false;
        }
        openName_ = NameOf(index);
        return true;
    }
    bool OpenByName(const std::string& name, Callback callback) override {
        std::lock_guard lock(mutex_);
        CloseLocked();
        if (NoClient()) return false;
        callback_ = std::move(callback);
        if (!OpenNamedLocked(name)) {
            callback_ = nullptr;
            return false;
        }
        return true;
    }
    void Close() override {
        std::lock_guard lock(mutex_);
        CloseLocked();
    }
    bool IsOpen() const override {
        std::lock_guard lock(mutex_);
        return port_ && port_->isPortOpen();
    }
    std::string LastError() const override {
        std::lock_guard lock(mutex_);
        return lastError_;
    }

    void LetGo() override {
        std::lock_guard lock(mutex_);
        StopDelivering();
        if (!port_) return;
        port_->setErrorCallback(&IgnoreErrors, nullptr);
        port_->cancelCallback();
        DestroyWithin(std::move(port_), true);
    }
    void ComeBack() override {
        std::lock_guard lock(mutex_);
        if (port_ || !MakeClient()) return;
        port_->setCallback(&RtMidiInPort::Receive, this);
        // The callback stays: the port opens again where the process went.
        if (!openName_.empty() && callback_ && !OpenNamedLocked(openName_)) {
            std::fprintf(stderr, "MIDI: %s\n", lastError_.c_str());
        }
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
    bool OpenNamedLocked(const std::string& name) {
        delivering_.store(true);
        const int opened = OpenNamedPort(*port_, name, "MIDI In", "input", errors_, lastError_);
        if (opened != 1) {
            StopDelivering();
            if (opened < 0) lastError_ = "there is no MIDI input port named \"" + name + "\"";
            return false;
        }
        openName_ = name;
        return true;
    }
    void StopDelivering() {
        delivering_.store(false);
        while (inCallback_.load() != 0) std::this_thread::yield();
    }
    void CloseLocked() {
        StopDelivering();
        try {
            if (port_ && port_->isPortOpen()) port_->closePort();
        } catch (const std::exception&) {
        }
        callback_ = nullptr;
        openName_.clear();
    }

    Callback callback_;
    std::atomic<bool> delivering_{false};
    std::atomic<int> inCallback_{0};
};

class RtMidiOutPort : public RtMidiPortBase<RtMidiOut>, public MidiOut {
public:
    RtMidiOutPort(MidiBackend api, std::string clientName, std::unique_ptr<RtMidiOut> port)
        : RtMidiPortBase(api, std::move(clientName), std::move(port)) {}
    ~RtMidiOutPort() override {
        Close();
        End();
    }

    std::vector<std::string> PortNames() override {
        std::lock_guard lock(mutex_);
        sendError_ = nullptr;
        if (NoClient()) return {};
        return ListPorts(*port_, errors_, lastError_);
    }
    bool Open(unsigned index) override {
        std::lock_guard lock(mutex_);
        sendError_ = nullptr;
        CloseLocked();
        if (NoClient()) return false;
        if (!OpenPort(*port_, index, "MIDI Out", "output", errors_, lastError_)) return false;
        openName_ = NameOf(index);
        return true;
    }
    bool OpenByName(const std::string& name) override {
        std::lock_guard lock(mutex_);
        sendError_ = nullptr;
        CloseLocked();
        if (NoClient()) return false;
        return OpenNamedLocked(name);
    }
    void Close() override {
        std::lock_guard lock(mutex_);
        CloseLocked();
    }
    bool IsOpen() const override {
        std::lock_guard lock(mutex_);
        return port_ && port_->isPortOpen();
    }
    // Machines send from the audio thread: a failure keeps a fixed text and
    // allocates nothing of ours.
    bool Send(std::uint32_t packed) override {
        std::uint8_t bytes[3];
        std::size_t length = UnpackMidiMessage(packed, bytes);
        // Never wait on the audio thread: while the port is being opened,
        // closed or moved the message is dropped.
        std::unique_lock lock(mutex_, std::try_to_lock);
        if (!lock) return false;
        if (length == 0) {
            sendError_ = "not a short MIDI message";
            return false;
        }
        if (!port_ || !port_->isPortOpen()) {
            sendError_ = "no MIDI output port is open";
            return false;
        }
        errors_.Clear();
        try {
            port_->sendMessage(bytes, length);
        } catch (const std::exception&) {
            sendError_ = "the MIDI message could not be sent";
            return false;
        }
        if (!errors_.error.empty()) {
            sendError_ = "the MIDI message could not be sent";
            return false;
        }
        return true;
    }
    std::string LastError() const override {
        std::lock_guard lock(mutex_);
        return sendError_ ? std::string(sendError_) : lastError_;
    }

    void LetGo() override {
        std::lock_guard lock(mutex_);
        DestroyWithin(std::move(port_), true);
    }
    void ComeBack() override {
        std::lock_guard lock(mutex_);
        if (port_ || !MakeClient()) return;
        if (!openName_.empty() && !OpenNamedLocked(openName_)) std::fprintf(stderr, "MIDI: %s\n", lastError_.c_str());
    }

private:
    bool OpenNamedLocked(const std::string& name) {
        const int opened = OpenNamedPort(*port_, name, "MIDI Out", "output", errors_, lastError_);
        if (opened < 0) lastError_ = "there is no MIDI output port named \"" + name + "\"";
        if (opened == 1) openName_ = name;
        return opened == 1;
    }
    void CloseLocked() {
        try {
            if (port_ && port_->isPortOpen()) port_->closePort();
        } catch (const std::exception&) {
        }
        openName_.clear();
    }

    const char* sendError_ = nullptr;
};

// Makes a port of api. Over JACK its client opens in the gate's turn, on the
// server the process's clients are on, and the port joins the gate's
// holders in the same turn.
template <typename Port, typename Rt>
std::unique_ptr<Port> MakePort(MidiBackend api, const std::string& clientName, std::string& error) {
    if (api != MidiBackend::Jack || !IsCompiled(api)) {
        auto rt = NewRtMidi<Rt>(api, clientName, error);
        return rt ? std::make_unique<Port>(api, clientName, std::move(rt)) : nullptr;
    }
    JackTurn turn(TurnLimit);
    if (!turn) {
        error = "another JACK client of the studio is still being opened or closed";
        return nullptr;
    }
    JackClientGate& gate = JackClientGate::Process();
    if (!gate.MakeRoomOn(gate.Server(), error)) return nullptr;
    auto rt = NewRtMidi<Rt>(api, clientName, error);
    return rt ? std::make_unique<Port>(api, clientName, std::move(rt)) : nullptr;
}

}  // namespace

std::vector<MidiBackend> AvailableMidiBackends() {
    std::vector<RtMidi::Api> compiled;
    RtMidi::getCompiledApi(compiled);
    std::vector<MidiBackend> apis;
    for (MidiBackend api : {MidiBackend::AlsaSequencer, MidiBackend::Jack})
        for (RtMidi::Api c : compiled)
            if (c == ToRtMidi(api)) apis.push_back(api);
    return apis;
}

const char* MidiBackendName(MidiBackend api) { return api == MidiBackend::Jack ? "JACK" : "ALSA sequencer"; }

std::unique_ptr<MidiIn> CreateMidiIn(MidiBackend api, const std::string& clientName, std::string& error) {
    return MakePort<RtMidiInPort, RtMidiIn>(api, clientName, error);
}

std::unique_ptr<MidiOut> CreateMidiOut(MidiBackend api, const std::string& clientName, std::string& error) {
    return MakePort<RtMidiOutPort, RtMidiOut>(api, clientName, error);
}

}  // namespace platform

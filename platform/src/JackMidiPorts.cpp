#include "JackMidiPorts.h"

#include "JackCall.h"
#include "MidiSendFailures.h"

#include <platform/JackClientGate.h>
#include <platform/MidiMessage.h>
#include <platform/MidiMessageQueue.h>

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace platform {
namespace {

// How long making or ending a port waits for the JACK gate's turn.
constexpr std::chrono::seconds TurnLimit{10};
// How long a client's open may take: a loaded server takes seconds to let
// a client in (the audio driver waits as long).
constexpr std::chrono::seconds OpenLimit{20};
// How long a connection, a disconnection or a close may take.
constexpr std::chrono::milliseconds CallLimit = JackCloseLimit;

// How often the watch over the ports looks at them, and after how many
// looks it asks a server that is away again.
constexpr std::chrono::milliseconds WatchPeriod{250};
constexpr unsigned AskAgainEvery = 4;
// After how many looks without a cycle of its own, while other ports of the
// process had theirs, a port's client is opened again.
constexpr int StuckLooks = 8;

// Process cycles of every MIDI port of the process: a port whose own count
// stands still while this one goes on gets no cycles from its server.
std::atomic<std::uint64_t> processCycles{0};

std::string Millis(std::chrono::milliseconds limit) { return std::to_string(limit.count()) + " ms"; }

// The full names of the process's own MIDI ports on JACK: never offered in
// a list, since a loop from the studio's output into its own input is never
// what a user means. Changed on the threads that open and close clients.
class OwnPorts {
public:
    static OwnPorts& Process() {
        // Never destroyed: a close left in libjack ends after exit handlers.
        static OwnPorts* ports = new OwnPorts;
        return *ports;
    }
    void Add(const std::string& name) {
        std::lock_guard lock(mutex);
        names.push_back(name);
    }
    void Remove(const std::string& name) {
        std::lock_guard lock(mutex);
        const auto found = std::find(names.begin(), names.end(), name);
        if (found != names.end()) names.erase(found);
    }
    bool Has(const std::string& name) const {
        std::lock_guard lock(mutex);
        return std::find(names.begin(), names.end(), name) != names.end();
    }

private:
    mutable std::mutex mutex;
    std::vector<std::string> names;
};

// One client of the port object and what its callbacks use. It lives while
// the port object has it and as long as a call into libjack on it.
struct Session {
    Session(bool input, std::uint64_t generation) : input(input), generation(generation) {
        if (!input) ring.reset(new (std::nothrow) MidiMessageQueue);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const bool input;
    const std::uint64_t generation;  // the gate's, as the client opened
    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    std::string portName;  // ours in full, "client:port"
    // Held by every call into libjack on the client from a thread of its
    // own, so that the close never overtakes a connection still under way.
    std::mutex calls;
    std::atomic<bool> serverGone{false};
    // Lowered before the client is closed: its server's later stop is
    // no news to the gate.
    std::atomic<bool> reporting{true};

    // Output: filled by Send, drained by the process callback.
    std::unique_ptr<MidiMessageQueue> ring;

    // Input: the callback is called while delivering; inCallback counts the
    // process callbacks under way, so that a close can wait for them.
    std::atomic<bool> delivering{false};
    std::atomic<int> inCallback{0};
    MidiIn::Callback callback;

    // The process callbacks run, for the watch.
    std::atomic<std::uint32_t> cycles{0};
};

void CountCycle(Session& session) {
    session.cycles.fetch_add(1, std::memory_order_relaxed);
    processCycles.fetch_add(1, std::memory_order_relaxed);
}

void ServerGone(jack_status_t, const char*, void* arg) {
    // libjack's thread: flags only.
    auto* session = static_cast<Session*>(arg);
    session->serverGone.store(true);
    if (session->reporting.load()) JackClientGate::Process().ServerStopped(session->generation);
}

int ProcessOut(jack_nframes_t frames, void* arg) {
    auto* session = static_cast<Session*>(arg);
    void* buffer = jack_port_get_buffer(session->port, frames);
    jack_midi_clear_buffer(buffer);
    std::uint32_t packed = 0;
    while (session->ring->Front(packed)) {
        std::uint8_t bytes[3];
        const std::size_t length = UnpackMidiMessage(packed, bytes);
        // A full port buffer takes the rest in the next cycle.
        if (length > 0 && jack_midi_event_write(buffer, 0, bytes, length) != 0) break;
        session->ring->DropFront();
    }
    CountCycle(*session);
    return 0;
}

int ProcessIn(jack_nframes_t frames, void* arg) {
    auto* session = static_cast<Session*>(arg);
    // Counted before looking at the flag, so that a close can wait for us.
    session->inCallback.fetch_add(1);
    if (session->delivering.load()) {
        void* buffer = jack_port_get_buffer(session->port, frames);
        const jack_nframes_t count = jack_midi_get_event_count(buffer);
        for (jack_nframes_t i = 0; i < count; ++i) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0 || event.size > 3 ||
                event.buffer[0] < 0x80)
                continue;
            session->callback(event.buffer[0], event.size > 1 ? event.buffer[1] : 0,
                              event.size > 2 ? event.buffer[2] : 0);
        }
    }
    session->inCallback.fetch_sub(1);
    CountCycle(*session);
    return 0;
}

// With the turn: opens a client named name on server with its one port,
// active. Null, with why, when the server refused it or did not answer in
// time; a client libjack hands over after that is closed on the thread
// that waited for it.
std::shared_ptr<Session> OpenSession(bool input, const std::string& server, const std::string& name,
                                     std::string& why) {
    auto session = std::make_shared<Session>(input, JackClientGate::Process().Generation());
    if (!input && session->ring == nullptr) {
        why = "no memory for the MIDI output's buffer";
        return nullptr;
    }
    struct Outcome {
        std::mutex mutex;
        bool abandoned = false;
        bool finished = false;
        bool opened = false;
        std::string why;
    };
    auto outcome = std::make_shared<Outcome>();
    const JackCall open([session, outcome, server, name] {
        std::string failed;
        jack_status_t status{};
        jack_client_t* client =
            jack_client_open(name.c_str(), static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status,
                             server.c_str());
        if (client == nullptr) {
            char text[96];
            std::snprintf(text, sizeof text, " (status 0x%x)", static_cast<unsigned>(status));
            failed = "no JACK server answers as \"" + server + "\"" + text;
        } else {
            jack_on_info_shutdown(client, &ServerGone, session.get());
            session->client = client;
            session->port = jack_port_register(client, session->input ? "in" : "out", JACK_DEFAULT_MIDI_TYPE,
                                               session->input ? JackPortIsInput : JackPortIsOutput, 0);
            if (session->port == nullptr) {
                failed = "cannot register the MIDI port on JACK";
            } else {
                session->portName = jack_port_name(session->port);
                OwnPorts::Process().Add(session->portName);
                jack_set_process_callback(client, session->input ? &ProcessIn : &ProcessOut, session.get());
                if (jack_activate(client) != 0) failed = "cannot activate the MIDI port's JACK client";
            }
        }
        std::lock_guard lock(outcome->mutex);
        if (client != nullptr && (outcome->abandoned || !failed.empty())) {
            session->reporting.store(false);
            jack_client_close(client);
            OwnPorts::Process().Remove(session->portName);
            session->client = nullptr;
            session->port = nullptr;
        }
        outcome->finished = true;
        outcome->opened = failed.empty() && !outcome->abandoned;
        outcome->why = failed;
    });
    open.WaitFor(OpenLimit);
    std::lock_guard lock(outcome->mutex);
    if (!outcome->finished) {
        outcome->abandoned = true;
        why = "the JACK server did not let the MIDI port's client in within " + Millis(OpenLimit);
        JackClientGate::Process().Tell("MIDI: " + why);
        return nullptr;
    }
    if (!outcome->opened) {
        why = outcome->why;
        return nullptr;
    }
    return session;
}

// Closes the session's client, on the calling thread. A client whose server
// is gone is not deactivated: there is no server left to ask.
void CloseNow(Session& session) {
    std::lock_guard calls(session.calls);
    if (!session.serverGone.load()) jack_deactivate(session.client);
    jack_client_close(session.client);
    OwnPorts::Process().Remove(session.portName);
}

// Starts closing the session's client; the call holds the session until
// libjack returned, and frees it then unless the port object still has it.
JackCall CloseSession(const std::shared_ptr<Session>& session) {
    session->reporting.store(false);
    return JackCall([session] { CloseNow(*session); });
}

// A client whose port object goes while another turn is stuck in libjack:
// closed in a turn of its own once one comes, by a thread that waits for it.
void CloseInLaterTurn(const std::shared_ptr<Session>& session) {
    session->reporting.store(false);
    JackClientGate::Process().Tell("MIDI: a port's JACK client waits to close: another call of the studio into "
                                   "JACK did not end within " +
                                   Millis(TurnLimit));
    const auto close = [session] {
        JackClientGate& gate = JackClientGate::Process();
        while (!gate.Take(TurnLimit)) {
        }
        if (!CloseSession(session).WaitFor(CallLimit))
            gate.Tell("MIDI: a port's JACK client did not close within " + Millis(CallLimit));
        gate.Give();
    };
    try {
        std::thread(close).detach();
    } catch (const std::system_error&) {
        // No thread to be had: closed now, as the only way left.
        CloseNow(*session);
    }
}

// What both directions share: the current client, made anew when the gate
// moves the port to another server, and the name of the port ours is
// connected to, to connect it again there.
class JackMidiPort : public JackClientHolder {
public:
    // A client that gets no cycles counts as none: the gate has it opened again.
    bool HasClient() const override { return hasClient_.load() && !stuck_.load(); }

    void LetGo() override {
        std::lock_guard lock(mutex_);
        stuck_.store(false);
        if (!session_) return;
        StopLocked();
        // The close holds the session until libjack returned; then it goes.
        CloseSession(session_);
        session_.reset();
        hasClient_.store(false);
    }
    void ComeBack() override {
        std::lock_guard lock(mutex_);
        if (session_ && !stuck_.load()) return;
        if (session_) {
            // Closed first, and waited for: nothing opens beside a close.
            StopLocked();
            const bool closed = CloseSession(session_).WaitFor(CallLimit);
            session_.reset();
            hasClient_.store(false);
            stuck_.store(false);
            if (!closed) return;
        }
        std::string why;
        if (!MakeClientLocked(why)) {
            lastError_ = why;
            Complain(why);
            return;
        }
        if (!openName_.empty() && !ConnectLocked(openName_)) Complain(lastError_);
    }
    // A port whose client came back before the port it was connected with
    // (its program starts after the server) is connected once that is there.
    void Watch() override {
        std::unique_lock lock(mutex_, std::try_to_lock);
        if (lock && session_ && !session_->serverGone.load()) {
            if (!openName_.empty() && !connected_ && HasPortLocked(openName_) && !ConnectLocked(openName_))
                Complain(lastError_);
            LookForCycles();
        }
        if (lock) lock.unlock();
        ReportDrops();
    }

protected:
    JackMidiPort(bool input, std::string clientName, std::shared_ptr<Session> session)
        : input_(input), clientName_(std::move(clientName)) {
        Keep(std::move(session));
        // Made in the gate's turn (MakePort): no move can pass us by.
        JackClientGate::Process().Add(this);
    }
    // Closes the client; the derived class has closed the port.
    void End() {
        JackClientGate& gate = JackClientGate::Process();
        const bool turn = gate.Take(TurnLimit);
        gate.Remove(this);
        std::shared_ptr<Session> session;
        {
            std::lock_guard lock(mutex_);
            session = std::move(session_);
        }
        if (session && !turn) {
            CloseInLaterTurn(session);
        } else if (session && !CloseSession(session).WaitFor(CallLimit)) {
            gate.Tell("MIDI: a port's JACK client did not close within " + Millis(CallLimit) +
                      "; no other JACK client of the studio opens until it has");
        }
        if (turn) gate.Give();
    }

    // With mutex_ held.
    void Keep(std::shared_ptr<Session> session) {
        session_ = std::move(session);
        hasClient_.store(true);
    }
    bool MakeClientLocked(std::string& why) {
        JackClientGate& gate = JackClientGate::Process();
        std::shared_ptr<Session> session =
            OpenSession(input_, gate.Server(), clientName_ + (input_ ? " MIDI In" : " MIDI Out"), why);
        if (!session) return false;
        Keep(std::move(session));
        return true;
    }
    bool NoClientLocked() {
        if (session_ && !session_->serverGone.load()) return false;
        lastError_ = session_ ? "the JACK server of the MIDI port stopped"
                              : "the MIDI port has no JACK client (its server went away)";
        return true;
    }
    // Other programs' ports ours can be connected with (their outputs for an
    // input); the studio's own are never among them.
    std::vector<std::string> PortNamesLocked() {
        if (NoClientLocked()) return {};
        std::vector<std::string> names;
        const char** ports = jack_get_ports(session_->client, nullptr, JACK_DEFAULT_MIDI_TYPE,
                                            input_ ? JackPortIsOutput : JackPortIsInput);
        if (ports == nullptr) return names;
        const OwnPorts& own = OwnPorts::Process();
        for (const char** port = ports; *port != nullptr; ++port)
            if (!own.Has(*port)) names.emplace_back(*port);
        jack_free(ports);
        return names;
    }
    // The port at index among those ours can be connected with; empty, with
    // lastError_ unless the server is gone, when there is none.
    std::string PortAtLocked(unsigned index) {
        const std::vector<std::string> names = PortNamesLocked();
        if (index < names.size()) return names[index];
        if (session_ && !session_->serverGone.load())
            lastError_ = std::string("there is no MIDI ") + (input_ ? "input" : "output") + " port " +
                         std::to_string(index) + " (" + std::to_string(names.size()) + " found)";
        return {};
    }
    // Whether ours can be connected with a port of that name; false, with
    // lastError_ unless the server is gone, when there is none.
    bool HasPortLocked(const std::string& name) {
        const std::vector<std::string> names = PortNamesLocked();
        if (std::find(names.begin(), names.end(), name) != names.end()) return true;
        if (session_ && !session_->serverGone.load())
            lastError_ = std::string("there is no MIDI ") + (input_ ? "input" : "output") + " port named \"" + name +
                         "\"";
        return false;
    }
    // Connects our port with name, which becomes the open port; false, with
    // lastError_, when the server refused or did not answer in time.
    bool ConnectLocked(const std::string& name) {
        if (NoClientLocked()) return false;
        auto result = std::make_shared<std::atomic<int>>(0);
        const bool input = input_;
        const bool returned = CallWithin(CallLimit, [session = session_, name, result, input] {
            std::lock_guard calls(session->calls);
            const char* ours = session->portName.c_str();
            result->store(input ? jack_connect(session->client, name.c_str(), ours)
                                : jack_connect(session->client, ours, name.c_str()));
        });
        if (!returned) {
            lastError_ = "the JACK server did not connect the MIDI port within " + Millis(CallLimit);
            return false;
        }
        if (result->load() != 0 && result->load() != EEXIST) {
            lastError_ = std::string("cannot connect the MIDI ") + (input_ ? "input" : "output") + " to \"" + name +
                         "\"";
            return false;
        }
        openName_ = name;
        connected_ = true;
        Started(*session_);
        return true;
    }
    // Disconnects our port from everything; the open port is forgotten.
    void DisconnectLocked() {
        StopLocked();
        const std::string was = std::exchange(openName_, std::string());
        if (was.empty() || !session_ || session_->serverGone.load()) return;
        CallWithin(CallLimit, [session = session_] {
            std::lock_guard calls(session->calls);
            jack_port_disconnect(session->client, session->port);
        });
    }
    // Stops the traffic of the open port without forgetting it. Once it
    // returns, no IsOpen looks at the session any more.
    void StopLocked() {
        connected_ = false;
        Stopped();
        while (lookers_.load() != 0) std::this_thread::yield();
    }
    // Any thread, without waiting: the open port's client is there and its
    // server answers.
    bool LooksOpen() const {
        lookers_.fetch_add(1);
        const Session* open = open_.load();
        const bool result = open != nullptr && !open->serverGone.load();
        lookers_.fetch_sub(1);
        return result;
    }
    // With mutex_: a client whose process callback stands still while other
    // ports of the process have their cycles is stuck (seen once, at a
    // restart of its server, the client never woken): the gate opens it
    // again at the watch's next turn.
    void LookForCycles() {
        const std::uint32_t own = session_->cycles.load(std::memory_order_relaxed);
        const std::uint64_t all = processCycles.load(std::memory_order_relaxed);
        stillLooks_ = own == seenCycles_ && all != seenAll_ ? stillLooks_ + 1 : 0;
        seenCycles_ = own;
        seenAll_ = all;
        if (stillLooks_ < StuckLooks) return;
        stillLooks_ = 0;
        Complain("the MIDI port's JACK client gets no cycles from its server; it is opened again");
        complained_.clear();
        stuck_.store(true);
    }
    // The failures of a port the gate brought back go to standard error once
    // each: the watch tries again while the server is away.
    void Complain(const std::string& why) {
        if (why == complained_) return;
        complained_ = why;
        std::fprintf(stderr, "MIDI: %s\n", why.c_str());
    }
    virtual void Started(Session& session) = 0;
    virtual void Stopped() = 0;
    // The watch's thread: drops of an output, told once.
    virtual void ReportDrops() {}

    const bool input_;
    const std::string clientName_;
    // Held by the user-interface side (opens, closes, moves), never by the
    // audio or JACK threads.
    mutable std::mutex mutex_;
    std::shared_ptr<Session> session_;  // null while the gate moves the port, or after a failed move
    std::atomic<bool> hasClient_{false};
    // The session of the open port, for IsOpen and Send, and how many
    // IsOpen calls are looking at it.
    std::atomic<const Session*> open_{nullptr};
    mutable std::atomic<int> lookers_{0};
    std::string lastError_;
    std::string complained_;
    std::string openName_;  // the port ours is connected with; empty: none
    bool connected_ = false;  // with openName_, on the current client
    // The watch's look at the cycles (LookForCycles).
    std::atomic<bool> stuck_{false};
    std::uint32_t seenCycles_ = 0;
    std::uint64_t seenAll_ = 0;
    int stillLooks_ = 0;
};

class JackMidiIn final : public JackMidiPort, public MidiIn {
public:
    JackMidiIn(std::string clientName, std::shared_ptr<Session> session)
        : JackMidiPort(true, std::move(clientName), std::move(session)) {}
    ~JackMidiIn() override {
        Close();
        End();
    }

    std::vector<std::string> PortNames() override {
        std::lock_guard lock(mutex_);
        return PortNamesLocked();
    }
    bool Open(unsigned index, Callback callback) override {
        std::lock_guard lock(mutex_);
        CloseLocked();
        const std::string name = PortAtLocked(index);
        return !name.empty() && OpenLocked(name, std::move(callback));
    }
    bool OpenByName(const std::string& name, Callback callback) override {
        std::lock_guard lock(mutex_);
        CloseLocked();
        return HasPortLocked(name) && OpenLocked(name, std::move(callback));
    }
    void Close() override {
        std::lock_guard lock(mutex_);
        CloseLocked();
    }
    bool IsOpen() const override { return LooksOpen(); }
    std::string LastError() const override {
        std::lock_guard lock(mutex_);
        return lastError_;
    }

private:
    bool OpenLocked(const std::string& name, Callback callback) {
        callback_ = std::move(callback);
        if (ConnectLocked(name)) return true;
        callback_ = nullptr;
        return false;
    }
    void CloseLocked() {
        DisconnectLocked();
        callback_ = nullptr;
    }
    void Started(Session& session) override {
        session.callback = callback_;
        session.delivering.store(true);
        open_.store(&session);
    }
    void Stopped() override {
        open_.store(nullptr);
        if (!session_) return;
        session_->delivering.store(false);
        while (session_->inCallback.load() != 0) std::this_thread::yield();
        session_->callback = nullptr;
    }

    Callback callback_;  // kept for the client the port gets on another server
};

class JackMidiOut final : public JackMidiPort, public MidiOut {
public:
    JackMidiOut(std::string clientName, std::shared_ptr<Session> session)
        : JackMidiPort(false, std::move(clientName), std::move(session)) {}
    ~JackMidiOut() override {
        Close();
        End();
    }

    std::vector<std::string> PortNames() override {
        std::lock_guard lock(mutex_);
        sendFailures_.Clear();
        return PortNamesLocked();
    }
    bool Open(unsigned index) override {
        std::lock_guard lock(mutex_);
        sendFailures_.Clear();
        DisconnectLocked();
        const std::string name = PortAtLocked(index);
        return !name.empty() && ConnectLocked(name);
    }
    bool OpenByName(const std::string& name) override {
        std::lock_guard lock(mutex_);
        sendFailures_.Clear();
        DisconnectLocked();
        return HasPortLocked(name) && ConnectLocked(name);
    }
    void Close() override {
        std::lock_guard lock(mutex_);
        DisconnectLocked();
    }
    bool IsOpen() const override { return LooksOpen(); }
    // Any thread, the audio thread above all: never waits, allocates or
    // frees. A message the port cannot take now is dropped and counted.
    bool Send(std::uint32_t packed) override {
        std::uint8_t bytes[3];
        if (UnpackMidiMessage(packed, bytes) == 0) {
            sendFailures_.Fail("not a short MIDI message");
            return false;
        }
        // One sender at a time fills the ring; a second one drops.
        if (sending_.test_and_set(std::memory_order_acquire)) {
            sendFailures_.Drop("the MIDI output was busy");
            return false;
        }
        const Session* open = open_.load();
        bool sent = false;
        if (open == nullptr) {
            sendFailures_.Fail("no MIDI output port is open");
        } else if (open->serverGone.load()) {
            // Not a drop: the port is closed, and the user is told of its server.
            sendFailures_.Fail("the JACK server of the MIDI output stopped");
        } else if (!open->ring->Put(packed)) {
            sendFailures_.Drop("the MIDI output's buffer is full");
        } else {
            sent = true;
        }
        sending_.clear(std::memory_order_release);
        return sent;
    }
    std::uint64_t DroppedMessages() const override { return sendFailures_.Dropped(); }
    std::string LastError() const override {
        std::lock_guard lock(mutex_);
        return sendFailures_.Or(lastError_);
    }

private:
    void Started(Session& session) override { Publish(&session); }
    void Stopped() override { Publish(nullptr); }
    // The user-interface side waits for a sender in the middle of a message
    // (a few instructions) before the ring changes.
    void Publish(const Session* session) {
        while (sending_.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
        open_.store(session);
        sending_.clear(std::memory_order_release);
    }
    void ReportDrops() override {
        if (dropsTold_) return;
        const std::uint64_t dropped = sendFailures_.Dropped();
        if (dropped == 0) return;
        dropsTold_ = true;
        JackClientGate::Process().Tell("MIDI: the MIDI output on JACK dropped " + std::to_string(dropped) +
                                       " messages it could not take without waiting (" +
                                       sendFailures_.Or("the MIDI output was busy") + ")");
    }

    std::atomic_flag sending_ = ATOMIC_FLAG_INIT;
    MidiSendFailures sendFailures_;
    bool dropsTold_ = false;  // the watch's own
};

// The watch over the process's MIDI ports on JACK, on a thread of its own
// that looks every WatchPeriod: it tells the user once when their server
// stops, brings them back (in a turn of its own) once a server of that name
// answers again, connects what came back before the port it was connected
// with, and tells of an output's drops. It never waits for a turn.
void WatchPorts() {
    static std::once_flag started;
    std::call_once(started, [] {
        const auto watch = [] {
            JackClientGate& gate = JackClientGate::Process();
            std::uint64_t toldStopOf = 0;
            for (unsigned tick = 0;; ++tick) {
                std::this_thread::sleep_for(WatchPeriod);
                if (gate.HoldersAway()) {
                    const bool stopped = gate.Stopped();
                    if (stopped && toldStopOf != gate.Generation()) {
                        toldStopOf = gate.Generation();
                        gate.Tell("MIDI: the JACK server \"" + gate.Server() +
                                  "\" stopped; the MIDI ports on it open again when it is back");
                    }
                    // A server that is away is asked again every few looks:
                    // each failed open is a line of libjack's on standard error.
                    if ((stopped || tick % AskAgainEvery == 0) && gate.Take(std::chrono::milliseconds(0))) {
                        std::string why;
                        gate.MakeRoomOn(gate.Server(), why);
                        gate.Give();
                    }
                }
                gate.WatchHolders();
            }
        };
        try {
            std::thread(watch).detach();
        } catch (const std::system_error&) {
            // Without the watch the ports come back at the next turn that
            // makes room, as the driver's or the preferences' do.
        }
    });
}

// Makes a port: its client opens in the gate's turn, on the server the
// process's clients are on, and the port joins the gate's holders in the
// same turn.
template <typename Port>
std::unique_ptr<Port> MakePort(bool input, const std::string& clientName, std::string& error) {
    JackTurn turn(TurnLimit);
    if (!turn) {
        error = "another JACK client of the studio is still being opened or closed";
        return nullptr;
    }
    WatchPorts();
    JackClientGate& gate = JackClientGate::Process();
    if (!gate.MakeRoomOn(gate.Server(), error)) return nullptr;
    std::shared_ptr<Session> session =
        OpenSession(input, gate.Server(), clientName + (input ? " MIDI In" : " MIDI Out"), error);
    return session ? std::make_unique<Port>(clientName, std::move(session)) : nullptr;
}

}  // namespace

std::unique_ptr<MidiIn> CreateJackMidiIn(const std::string& clientName, std::string& error) {
    return MakePort<JackMidiIn>(true, clientName, error);
}

std::unique_ptr<MidiOut> CreateJackMidiOut(const std::string& clientName, std::string& error) {
    return MakePort<JackMidiOut>(false, clientName, error);
}

}  // namespace platform

#include "jack/JackDriver.h"

#include "common/BlockPump.h"
#include "common/DriverMessages.h"
#include "common/DriverSettings.h"
#include "common/SampleConvert.h"
#include "jack/JackClientTurn.h"

#include <platform/JackCalls.h>

#include <dlfcn.h>
#include <jack/thread.h>
#include <semaphore.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <iterator>
#include <mutex>
#include <system_error>

namespace quom::drivers {

// What the server's threads use: the ports, the ring they drain, the wake of
// our thread, and the play count. A client that could not be closed in time
// keeps its session (and the play count) alive on the closing thread.
struct JackDriver::Session {
    explicit Session(std::shared_ptr<FrameCounter> played) : played(std::move(played)) { sem_init(&wake, 0, 0); }
    ~Session() { sem_destroy(&wake); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    jack_port_t* ports[2] = {nullptr, nullptr};
    FrameRing ring;
    sem_t wake;  // posted by each process cycle for our thread
    // Raised before activation so the server's thread sees the ports and
    // the ring; lowered before the client is let go. The cycle count is the
    // edge back when the client is closed.
    std::atomic<bool> live{false};
    std::atomic<uint32_t> cycles{0};
    bool primed = false;  // the process thread's own: a frame was played
    std::atomic<bool> serverGone{false};
    // Lowered before the client is closed: a stop its server makes later
    // is no news to the host's JACK gate.
    std::atomic<bool> reporting{true};
    std::atomic<uint32_t> underruns{0};
    std::shared_ptr<FrameCounter> played;
};

namespace {

// Our thread wakes at least this often without a process cycle, so that a
// stop request or a lost server never leaves it waiting.
constexpr long WakeMillis = 100;

// A server that answered but failed while the client registered (another
// client leaving at that moment) is asked again, after these pauses.
constexpr int OpenPausesMs[] = {50, 200};

// On the monotonic clock: a step of the wall clock never delays noticing a
// stop request or a lost server.
void WaitForCycle(sem_t* wake) {
    timespec at{};
    clock_gettime(CLOCK_MONOTONIC, &at);
    at.tv_nsec += WakeMillis * 1'000'000;
    at.tv_sec += at.tv_nsec / 1'000'000'000;
    at.tv_nsec %= 1'000'000'000;
    while (sem_clockwait(wake, CLOCK_MONOTONIC, &at) != 0 && errno == EINTR) {
    }
}

// A thread that is left waiting in libjack runs code of this library when
// it returns: the library may no longer be unloaded.
void KeepLibraryLoaded() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&KeepLibraryLoaded), &info) != 0 && info.dli_fname != nullptr) {
        dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

// Deactivates and closes the client on a thread of its own; true when
// libjack returned within the limit. Otherwise the thread goes on waiting,
// keeping the session, and the caller goes on without the client; the next
// turn of the process's JACK clients waits until libjack has returned.
bool CloseWithin(jack_client_t* client, std::shared_ptr<void> session, bool active,
                 std::chrono::milliseconds limit) {
    const auto close = [client, active, session = std::move(session)] {
        if (active) {
            jack_deactivate(client);
        }
        jack_client_close(client);
        jackturn::Closed();
    };
    if (platform::JackCallThread(close, &jackturn::BeginCall, &jackturn::EndCall).WaitFor(limit)) {
        return true;
    }
    KeepLibraryLoaded();
    return false;
}

// A client that must be closed while another turn is stuck in libjack:
// closing it beside that call could close what libjack hands the other
// one. A thread of its own waits for a turn and closes it then, keeping the
// session; the caller goes on without it.
void CloseInLaterTurn(jack_client_t* client, std::shared_ptr<void> session, bool active,
                      std::chrono::milliseconds limit) {
    const auto close = [client, session = std::move(session), active, limit]() mutable {
        while (!jackturn::Take(limit)) {
        }
        const bool closed = CloseWithin(client, std::move(session), active, limit);
        jackturn::Give();
        if (!closed) {
            TellUser("JACK: the server did not let the client go within %lld ms; going on without it",
                     static_cast<long long>(limit.count()));
        }
    };
    KeepLibraryLoaded();
    try {
        std::thread(close).detach();
    } catch (const std::system_error&) {
        // No thread to be had: closed here, as the only way left.
        if (active) {
            jack_deactivate(client);
        }
        jack_client_close(client);
        jackturn::Closed();
    }
}

// A request to the server (a port's registration, the activation, a
// connection) on a thread of its own, counted with the process's JACK
// calls so that no turn starts beside it; true when libjack returned within
// limit. Otherwise the driver goes on without waiting, as for an open or a
// close: what the call uses it holds itself.
bool CallWithin(const std::function<void()>& call, std::chrono::milliseconds limit) {
    if (platform::JackCallThread(call, &jackturn::BeginCall, &jackturn::EndCall).WaitFor(limit)) {
        return true;
    }
    KeepLibraryLoaded();
    return false;
}

// The server a message names: the one of the settings, else the default
// one as libjack finds it.
std::string ServerOf(const JackSettings& settings) {
    if (!settings.server.empty()) {
        return "as " + settings.server;
    }
    const char* name = std::getenv("JACK_DEFAULT_SERVER");
    return std::string("as the default server \"") + (name != nullptr && name[0] != '\0' ? name : "default") + "\"";
}

// Asks the server for a client, and asks again after a transient failure.
jack_client_t* OpenAskingAgain(const JackSettings& settings, jack_status_t& status) {
    // Never start a server of our own: without one the driver just fails.
    int options = JackNoStartServer;
    if (!settings.server.empty()) {
        options |= JackServerName;
    }
    for (size_t attempt = 0;; ++attempt) {
        jack_client_t* client = jack_client_open(settings.clientName.c_str(), static_cast<jack_options_t>(options),
                                                 &status, settings.server.c_str());
        if (client != nullptr) {
            return client;
        }
        // No server at all (JackServerFailed) is no reason to ask again.
        const bool transient = (status & JackServerError) != 0 && (status & JackServerFailed) == 0;
        if (!transient || attempt >= std::size(OpenPausesMs)) {
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(OpenPausesMs[attempt]));
    }
}

// An open that a thread of its own waits on. When the driver gave up on it
// first, that thread closes the client libjack hands over at last.
struct PendingOpen {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool abandoned = false;
    jack_client_t* client = nullptr;
    jack_status_t status{};
};

// Opens the client on a thread of its own and waits at most limit; null
// with timedOut raised when libjack did not return in time. A client kept
// is counted with the process's JACK clients; until the thread has closed
// a client handed over too late, the next turn waits.
jack_client_t* OpenWithin(const JackSettings& settings, std::chrono::milliseconds limit, jack_status_t& status,
                          bool& timedOut) {
    auto pending = std::make_shared<PendingOpen>();
    // Without a thread to be had, the open runs here, as the only way left.
    const platform::JackCallThread open(
        [pending, settings] {
            jack_status_t opened{};
            jack_client_t* client = OpenAskingAgain(settings, opened);
            std::unique_lock lock(pending->mutex);
            if (pending->abandoned) {
                lock.unlock();
                if (client != nullptr) {
                    jack_client_close(client);
                }
                return;
            }
            if (client != nullptr) {
                jackturn::Opened(settings.server);
            }
            pending->client = client;
            pending->status = opened;
            pending->done = true;
            pending->finished.notify_all();
        },
        &jackturn::BeginCall, &jackturn::EndCall);
    std::unique_lock lock(pending->mutex);
    if (!pending->finished.wait_for(lock, limit, [&] { return pending->done; })) {
        pending->abandoned = true;
        timedOut = true;
        KeepLibraryLoaded();
        return nullptr;
    }
    status = pending->status;
    return pending->client;
}

}  // namespace

JackDriver::JackDriver() = default;

JackDriver::~JackDriver() { Close(); }

void JackDriver::Closed() {
    if (underruns_.load() > 0) {
        std::fprintf(stderr, "JACK: %u underruns\n", underruns_.load());
    }
}

bool JackDriver::Running() const { return client_ != nullptr && !session_->serverGone.load(); }

int JackDriver::WritePosition() { return written_.AsInt(); }

int JackDriver::PlayPosition() { return played_->AsInt(); }

JackSettings JackDriver::ReadSettings() const {
    const DriverSettings settings(*this);
    JackSettings s;
    s.server = settings.String("Server", "");
    s.clientName = settings.String("ClientName", "Quom");
    if (s.clientName.empty()) {
        s.clientName = "Quom";
    }
    s.bufferFrames = settings.Int("BufferFrames", 1024, MaxAudioBlockFrames, 32768);
    s.connectPorts = settings.Int("ConnectPorts", 1, 0, 1) != 0;
    return s;
}

jack_client_t* JackDriver::OpenClient(const JackSettings& settings) {
    // Every JACK client of the process opens in a turn of its own, on the
    // one server all of them are on (the host moves its MIDI ports here).
    if (!jackturn::Take(OpenLimit)) {
        TellUser("JACK: another JACK client of the studio was still being opened or closed after %lld ms",
                 static_cast<long long>(OpenLimit.count()));
        return nullptr;
    }
    std::string why;
    if (!jackturn::MakeRoomOn(settings.server, why)) {
        jackturn::Give();
        TellUser("JACK: cannot open a client now: %s", why.c_str());
        return nullptr;
    }
    jack_status_t status{};
    bool timedOut = false;
    jack_client_t* client = OpenWithin(settings, OpenLimit, status, timedOut);
    jackturn::Give();
    if (client != nullptr) {
        return client;
    }
    if (timedOut) {
        TellUser("JACK: the server did not let the client in within %lld ms", static_cast<long long>(OpenLimit.count()));
    } else {
        TellUser("JACK: no server answers %s (status 0x%x)", ServerOf(settings).c_str(),
                 static_cast<unsigned>(status));
    }
    return nullptr;
}

bool JackDriver::Open(AudioWorkCallback callback) {
    const JackSettings settings = ReadSettings();
    client_ = OpenClient(settings);
    if (client_ == nullptr) {
        return false;
    }
    session_ = std::make_shared<Session>(played_);
    Session& session = *session_;
    // Every request to the server under the same limit as the MIDI ports'.
    const bool registered = CallWithin(
        [client = client_, held = session_] {
            held->ports[0] = jack_port_register(client, "out_left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
            held->ports[1] = jack_port_register(client, "out_right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        },
        CloseLimit);
    if (!registered) {
        TellUser("JACK: the server did not register the output ports within %lld ms",
                 static_cast<long long>(CloseLimit.count()));
        CloseClient(false);
        return false;
    }
    if (session.ports[0] == nullptr || session.ports[1] == nullptr) {
        TellUser("JACK: cannot register the output ports");
        CloseClient(false);
        return false;
    }
    std::atomic_ref<int>(samplesPerSecond).store(static_cast<int>(jack_get_sample_rate(client_)));
    const auto ahead = static_cast<uint32_t>(settings.bufferFrames);
    session.ring.Reset(ahead + MaxAudioBlockFrames);
    jack_set_process_callback(client_, &JackDriver::Process, &session);
    jack_on_info_shutdown(client_, &JackDriver::ServerGone, &session);
    try {
        producer_ = std::jthread([this, callback, ahead](std::stop_token stop) {
            Produce(stop, callback, ahead);
        });
    } catch (const std::system_error&) {
        // The client was never activated: it goes, with its session.
        TellUser("JACK: cannot start the driver's thread");
        CloseClient(false);
        return false;
    }
    // The ring is filled as urgently as the server's own threads run, just
    // below them; without real-time rights it stays a plain thread.
    if (jack_is_realtime(client_) != 0) {
        const int priority = std::max(jack_client_real_time_priority(client_) - 1, 1);
        jack_acquire_real_time_scheduling(producer_.native_handle(), priority);
    }
    session.live.store(true, std::memory_order_release);
    auto activated = std::make_shared<std::atomic<int>>(-1);
    if (!CallWithin([client = client_, held = session_, activated] { activated->store(jack_activate(client)); },
                    CloseLimit)) {
        TellUser("JACK: the server did not activate the client within %lld ms",
                 static_cast<long long>(CloseLimit.count()));
        Shut();
        return false;
    }
    if (activated->load() != 0) {
        TellUser("JACK: cannot activate the client");
        Shut();
        return false;
    }
    if (settings.connectPorts) {
        ConnectToPlayback();
    }
    return true;
}

void JackDriver::ConnectToPlayback() {
    const auto connect = [client = client_, held = session_] {
        const char** playback =
            jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput);
        if (playback == nullptr) {
            return;
        }
        for (int channel = 0; channel < 2 && playback[0] != nullptr; ++channel) {
            // A mono device gets both channels.
            const char* target = playback[1] != nullptr ? playback[channel] : playback[0];
            jack_connect(client, jack_port_name(held->ports[channel]), target);
        }
        jack_free(playback);
    };
    if (!CallWithin(connect, CloseLimit)) {
        TellUser("JACK: the server did not connect the output ports within %lld ms; they stay unconnected",
                 static_cast<long long>(CloseLimit.count()));
    }
}

void JackDriver::Shut() {
    if (client_ == nullptr) {
        return;
    }
    producer_.request_stop();
    sem_post(&session_->wake);
    if (producer_.joinable()) {
        producer_.join();
    }
    // From here on a late process cycle plays nothing and counts nothing.
    session_->live.store(false, std::memory_order_release);
    underruns_.fetch_add(session_->underruns.load());
    CloseClient(true);
    // What the ring held is gone.
    played_->Store(written_.Load());
}

void JackDriver::CloseClient(bool active) {
    session_->reporting.store(false);
    // In the process's JACK turn, so that no client opens or closes
    // meanwhile. Without the turn (another call stuck in libjack) the client
    // is closed in a later one.
    if (!jackturn::Take(CloseLimit)) {
        TellUser("JACK: another JACK client of the studio was still being opened or closed after %lld ms; "
                 "the driver's client is closed once it is done",
                 static_cast<long long>(CloseLimit.count()));
        CloseInLaterTurn(client_, session_, active, CloseLimit);
    } else {
        if (CloseWithin(client_, session_, active, CloseLimit)) {
            session_->cycles.load(std::memory_order_acquire);
        } else {
            TellUser("JACK: the server did not let the client go within %lld ms; going on without it",
                     static_cast<long long>(CloseLimit.count()));
        }
        jackturn::Give();
    }
    client_ = nullptr;
    session_.reset();
}

void JackDriver::Produce(std::stop_token stop, AudioWorkCallback callback, uint32_t aheadFrames) {
    Session& session = *session_;
    float block[2 * MaxAudioBlockFrames];
    while (!stop.stop_requested()) {
        if (session.serverGone.load()) {
            // The server's shutdown callback may only raise the flag; this
            // thread, which no server waits for any more, tells the user.
            TellUser("JACK: the server stopped");
            return;
        }
        const uint32_t fill = session.ring.Size();
        if (fill >= aheadFrames) {
            WaitForCycle(&session.wake);
            continue;
        }
        const auto frames = static_cast<int>(std::min<uint32_t>(aheadFrames - fill, MaxAudioBlockFrames));
        PullFrames(callback, block, frames);
        // Counted before the frames become visible, so that the process
        // callback can never have played more than was written.
        written_.Advance(static_cast<uint32_t>(frames));
        session.ring.Push(block, static_cast<uint32_t>(frames));
    }
}

int JackDriver::Process(jack_nframes_t frames, void* arg) {
    auto* session = static_cast<Session*>(arg);
    if (!session->live.load(std::memory_order_acquire)) {
        return 0;
    }
    auto* left = static_cast<float*>(jack_port_get_buffer(session->ports[0], frames));
    auto* right = static_cast<float*>(jack_port_get_buffer(session->ports[1], frames));
    const uint32_t played = session->ring.Pop(left, right, frames, HostToUnit);
    std::fill(left + played, left + frames, 0.0f);
    std::fill(right + played, right + frames, 0.0f);
    if (played < frames && session->primed) {
        session->underruns.fetch_add(1, std::memory_order_relaxed);
    }
    session->primed = session->primed || played > 0;
    session->played->Advance(played);
    sem_post(&session->wake);
    session->cycles.fetch_add(1, std::memory_order_release);
    return 0;
}

void JackDriver::ServerGone(jack_status_t, const char*, void* arg) {
    // libjack's thread: flags only. The client is closed, in a turn, by the
    // next Close or Configure; until then no other client of the process opens.
    auto* session = static_cast<Session*>(arg);
    session->serverGone.store(true);
    if (session->reporting.load()) {
        jackturn::ServerStopped();
    }
}

}  // namespace quom::drivers

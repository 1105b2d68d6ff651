#include "jack/JackDriver.h"

#include "common/BlockPump.h"
#include "common/DriverMessages.h"
#include "common/DriverSettings.h"
#include "common/SampleConvert.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>

namespace quom::drivers {
namespace {

// Our thread wakes at least this often without a process cycle, so that a
// stop request or a lost server never leaves it waiting.
constexpr long WakeMillis = 100;

void WaitForCycle(sem_t* wake) {
    timespec at{};
    clock_gettime(CLOCK_REALTIME, &at);
    at.tv_nsec += WakeMillis * 1'000'000;
    at.tv_sec += at.tv_nsec / 1'000'000'000;
    at.tv_nsec %= 1'000'000'000;
    while (sem_timedwait(wake, &at) != 0 && errno == EINTR) {
    }
}

}  // namespace

JackDriver::JackDriver() { sem_init(&wake_, 0, 0); }

JackDriver::~JackDriver() {
    Close();
    sem_destroy(&wake_);
}

void JackDriver::Closed() {
    if (underruns_.load() > 0) {
        std::fprintf(stderr, "JACK: %u underruns\n", underruns_.load());
    }
}

int JackDriver::WritePosition() { return written_.AsInt(); }

int JackDriver::PlayPosition() { return played_.AsInt(); }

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

bool JackDriver::Open(AudioWorkCallback callback) {
    const JackSettings settings = ReadSettings();
    // Never start a server of our own: without one the driver just fails.
    int options = JackNoStartServer;
    if (!settings.server.empty()) {
        options |= JackServerName;
    }
    jack_status_t status{};
    client_ = jack_client_open(settings.clientName.c_str(), static_cast<jack_options_t>(options), &status,
                               settings.server.c_str());
    if (client_ == nullptr) {
        TellUser("JACK: no server answers%s%s (status 0x%x)", settings.server.empty() ? "" : " as ",
                 settings.server.c_str(), static_cast<unsigned>(status));
        return false;
    }
    ports_[0] = jack_port_register(client_, "out_left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    ports_[1] = jack_port_register(client_, "out_right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    if (ports_[0] == nullptr || ports_[1] == nullptr) {
        TellUser("JACK: cannot register the output ports");
        jack_client_close(client_);
        client_ = nullptr;
        return false;
    }
    std::atomic_ref<int>(samplesPerSecond).store(static_cast<int>(jack_get_sample_rate(client_)));
    const auto ahead = static_cast<uint32_t>(settings.bufferFrames);
    ring_.Reset(ahead + MaxAudioBlockFrames);
    primed_ = false;
    serverGone_.store(false);
    jack_set_process_callback(client_, &JackDriver::Process, this);
    jack_on_shutdown(client_, &JackDriver::ServerGone, this);
    producer_ = std::jthread([this, callback, ahead](std::stop_token stop) {
        Produce(stop, callback, ahead);
    });
    live_.store(true, std::memory_order_release);
    if (jack_activate(client_) != 0) {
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
    const char** playback =
        jack_get_ports(client_, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput);
    if (playback == nullptr) {
        return;
    }
    for (int channel = 0; channel < 2 && playback[0] != nullptr; ++channel) {
        // A mono device gets both channels.
        const char* target = playback[1] != nullptr ? playback[channel] : playback[0];
        jack_connect(client_, jack_port_name(ports_[channel]), target);
    }
    jack_free(playback);
}

void JackDriver::Shut() {
    if (client_ == nullptr) {
        return;
    }
    producer_.request_stop();
    sem_post(&wake_);
    if (producer_.joinable()) {
        producer_.join();
    }
    jack_deactivate(client_);
    jack_client_close(client_);
    client_ = nullptr;
    cycles_.load(std::memory_order_acquire);
    live_.store(false, std::memory_order_relaxed);
    ports_[0] = ports_[1] = nullptr;
    // What the ring held is gone.
    played_.Store(written_.Load());
    while (sem_trywait(&wake_) == 0) {
    }
}

void JackDriver::Produce(std::stop_token stop, AudioWorkCallback callback, uint32_t aheadFrames) {
    float block[2 * MaxAudioBlockFrames];
    while (!stop.stop_requested()) {
        if (serverGone_.load()) {
            // The server's shutdown callback may only raise the flag; this
            // thread, which no server waits for any more, tells the user.
            TellUser("JACK: the server stopped");
            return;
        }
        const uint32_t fill = ring_.Size();
        if (fill >= aheadFrames) {
            WaitForCycle(&wake_);
            continue;
        }
        const auto frames = static_cast<int>(std::min<uint32_t>(aheadFrames - fill, MaxAudioBlockFrames));
        PullFrames(callback, block, frames);
        // Counted before the frames become visible, so that the process
        // callback can never have played more than was written.
        written_.Advance(static_cast<uint32_t>(frames));
        ring_.Push(block, static_cast<uint32_t>(frames));
    }
}

int JackDriver::Process(jack_nframes_t frames, void* arg) {
    auto* self = static_cast<JackDriver*>(arg);
    if (!self->live_.load(std::memory_order_acquire)) {
        return 0;
    }
    auto* left = static_cast<float*>(jack_port_get_buffer(self->ports_[0], frames));
    auto* right = static_cast<float*>(jack_port_get_buffer(self->ports_[1], frames));
    const uint32_t played = self->ring_.Pop(left, right, frames, HostToUnit);
    std::fill(left + played, left + frames, 0.0f);
    std::fill(right + played, right + frames, 0.0f);
    if (played < frames && self->primed_) {
        self->underruns_.fetch_add(1, std::memory_order_relaxed);
    }
    self->primed_ = self->primed_ || played > 0;
    self->played_.Advance(played);
    sem_post(&self->wake_);
    self->cycles_.fetch_add(1, std::memory_order_release);
    return 0;
}

void JackDriver::ServerGone(void* arg) {
    static_cast<JackDriver*>(arg)->serverGone_.store(true);
}

}  // namespace quom::drivers

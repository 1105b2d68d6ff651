// Plays through a JACK server. The server's process callback may not wait,
// and the host's callback takes the song lock, so our own thread calls the
// host and fills a ring that the process callback only drains. That thread
// gets the real-time priority JACK gives its clients, just below theirs.
//
// libjack may never return from closing a client (a server that hangs, a
// client thread stuck after a failed open): the client is closed on a
// thread of its own, and after CloseLimit the driver goes on without it.
// What libjack may still call (the process and shutdown callbacks) lives
// in a session object that the closing thread keeps, and the library stays
// loaded while such a thread waits. A close that never returns keeps
// libjack's open lock, so a client is opened on a thread of its own too,
// and after OpenLimit the driver fails to start instead of waiting.
//
// Opens and closes take the process's JACK turn (JackClientTurn.h), which
// the host shares with its MIDI ports: libjack holds one server's state for
// the whole process, so no other client opens or closes meanwhile, and the
// host moves its own clients to the driver's server first.
#pragma once

#include "common/DriverLifecycle.h"
#include "common/FrameCounter.h"
#include "common/FrameRing.h"

#include <quom/WaveOutputDriver.h>

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace quom::drivers {

struct JackSettings {
    std::string server;  // empty: the default server
    std::string clientName = "Quom";
    int bufferFrames = 1024;  // how far our thread runs ahead of the server
    bool connectPorts = true;  // to the first two physical playback ports
};

class JackDriver final : public DriverLifecycle {
public:
    // How long a close may take before the client is left to libjack.
    static constexpr std::chrono::milliseconds CloseLimit{2000};
    // How long an open may take before the driver gives up on it: a loaded
    // server takes seconds to let a client in.
    static constexpr std::chrono::milliseconds OpenLimit{20000};

    JackDriver();
    ~JackDriver() override;
    int WritePosition() override;
    int PlayPosition() override;

private:
    struct Session;

    bool Open(AudioWorkCallback callback) override;
    void Shut() override;
    bool Running() const override;
    void Closed() override;
    JackSettings ReadSettings() const;
    jack_client_t* OpenClient(const JackSettings& settings);
    void ConnectToPlayback();
    // Closes client_ (deactivating it when active) and lets the session go.
    void CloseClient(bool active);
    void Produce(std::stop_token stop, AudioWorkCallback callback, uint32_t aheadFrames);
    static int Process(jack_nframes_t frames, void* session);
    static void ServerGone(jack_status_t code, const char* reason, void* session);

    jack_client_t* client_ = nullptr;
    // What the server's threads touch, made anew for each client.
    std::shared_ptr<Session> session_;
    std::jthread producer_;
    FrameCounter written_;
    std::shared_ptr<FrameCounter> played_ = std::make_shared<FrameCounter>();
    std::atomic<uint32_t> underruns_{0};
};

}  // namespace quom::drivers

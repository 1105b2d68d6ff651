// Plays through a JACK server. The server's process callback may not wait,
// and the host's callback takes the song lock, so our own thread calls the
// host and fills a ring that the process callback only drains.
#pragma once

#include "common/DriverLifecycle.h"
#include "common/FrameCounter.h"
#include "common/FrameRing.h"

#include <quom/WaveOutputDriver.h>

#include <jack/jack.h>
#include <semaphore.h>

#include <atomic>
#include <cstdint>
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
    JackDriver();
    ~JackDriver() override;
    int WritePosition() override;
    int PlayPosition() override;

private:
    bool Open(AudioWorkCallback callback) override;
    void Shut() override;
    bool Running() const override { return client_ != nullptr && !serverGone_.load(); }
    void Closed() override;
    JackSettings ReadSettings() const;
    void ConnectToPlayback();
    void Produce(std::stop_token stop, AudioWorkCallback callback, uint32_t aheadFrames);
    static int Process(jack_nframes_t frames, void* driver);
    static void ServerGone(void* driver);

    jack_client_t* client_ = nullptr;
    jack_port_t* ports_[2] = {nullptr, nullptr};
    FrameRing ring_;
    sem_t wake_;  // posted by each process cycle for our thread
    std::jthread producer_;
    // Published before activation so the server's thread sees the ports and
    // the ring; the cycle count is the edge back when the client is closed.
    std::atomic<bool> live_{false};
    std::atomic<uint32_t> cycles_{0};
    bool primed_ = false;  // the process thread's own: a frame was played
    std::atomic<bool> serverGone_{false};
    FrameCounter written_;
    FrameCounter played_;
    std::atomic<uint32_t> underruns_{0};
};

}  // namespace quom::drivers

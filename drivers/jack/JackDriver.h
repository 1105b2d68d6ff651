// Plays through a JACK server. The server's process callback may not wait,
// and the host's callback takes the song lock, so our own thread calls the
// host and fills a ring that the process callback only drains.
#pragma once

#include "common/FrameCounter.h"
#include "common/FrameRing.h"

#include <quom/WaveOutputDriver.h>

#include <jack/jack.h>
#include <semaphore.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace quom::drivers {

struct JackSettings {
    std::string server;  // empty: the default server
    std::string clientName = "Quom";
    int bufferFrames = 1024;  // how far our thread runs ahead of the server
    bool connectPorts = true;  // to the first two physical playback ports
};

class JackDriver final : public CWaveOutputDriver {
public:
    JackDriver();
    ~JackDriver() override;
    void Initialize(void* mainWindow, AudioWorkCallback callback) override;
    void Close() override;
    bool Enable(bool enable) override;
    int WritePosition() override;
    int PlayPosition() override;
    void Configure() override;

private:
    JackSettings ReadSettings() const;
    bool Open();
    void Shut();
    void ConnectToPlayback();
    void Produce(std::stop_token stop, AudioWorkCallback callback, uint32_t aheadFrames);
    static int Process(jack_nframes_t frames, void* driver);
    static void ServerGone(void* driver);

    std::mutex control_;  // Initialize, Close, Enable and Configure
    AudioWorkCallback callback_ = nullptr;
    bool closed_ = false;
    bool wanted_ = false;  // initialised and not disabled, whether or not the device opened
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

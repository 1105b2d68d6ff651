// Plays through an ALSA device: a thread asks the host for one device
// period at a time, converts it to 16 bits and writes it.
#pragma once

#include "alsa/AlsaPcm.h"
#include "common/FrameCounter.h"

#include <quom/WaveOutputDriver.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace quom::drivers {

class AlsaDriver final : public CWaveOutputDriver {
public:
    ~AlsaDriver() override;
    void Initialize(void* mainWindow, AudioWorkCallback callback) override;
    void Close() override;
    bool Enable(bool enable) override;
    int WritePosition() override;
    int PlayPosition() override;
    void Configure() override;

private:
    AlsaSettings ReadSettings();
    bool Open();
    void Shut();
    void Run(std::stop_token stop, AudioWorkCallback callback, int periodFrames);
    bool WritePeriod(const std::stop_token& stop, int periodFrames);
    void UpdatePlayed();

    std::mutex control_;  // Initialize, Close, Enable and Configure
    AudioWorkCallback callback_ = nullptr;
    bool closed_ = false;
    bool wanted_ = false;  // initialised and not disabled, whether or not the device opened
    snd_pcm_t* pcm_ = nullptr;
    // Owned by the thread while it runs.
    std::vector<float> hostBlock_;
    std::vector<int16_t> deviceBlock_;
    std::jthread thread_;
    FrameCounter written_;
    FrameCounter played_;
    std::atomic<uint32_t> underruns_{0};
    std::atomic<int> failure_{0};  // the ALSA error that ended the thread
};

}  // namespace quom::drivers

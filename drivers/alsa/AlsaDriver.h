// Plays through an ALSA device: a thread asks the host for one device
// period at a time, converts it to 16 bits and writes it.
#pragma once

#include "alsa/AlsaPcm.h"
#include "common/DriverLifecycle.h"
#include "common/FrameCounter.h"

#include <quom/WaveOutputDriver.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace quom::drivers {

class AlsaDriver final : public DriverLifecycle {
public:
    ~AlsaDriver() override;
    int WritePosition() override;
    int PlayPosition() override;

private:
    bool Open(AudioWorkCallback callback) override;
    void Shut() override;
    bool Running() const override { return pcm_ != nullptr && failure_.load() == 0; }
    void TakeSettings() override { ReadSettings(); }
    void Closed() override;
    AlsaSettings ReadSettings();
    void Run(std::stop_token stop, AudioWorkCallback callback, int periodFrames);
    bool WritePeriod(const std::stop_token& stop, int periodFrames);
    void UpdatePlayed();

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

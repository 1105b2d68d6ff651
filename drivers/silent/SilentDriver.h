// A driver without a device: its thread asks the host for sound at the
// pace of the sample rate and throws it away. The host falls back to it
// when no other driver is chosen.
#pragma once

#include "common/FrameCounter.h"

#include <quom/WaveOutputDriver.h>

#include <mutex>
#include <thread>

namespace quom::drivers {

class SilentDriver final : public CWaveOutputDriver {
public:
    static constexpr int BlockFrames = MaxAudioBlockFrames;

    ~SilentDriver() override;
    void Initialize(void* mainWindow, AudioWorkCallback callback) override;
    void Close() override;
    bool Enable(bool enable) override;
    int WritePosition() override;
    int PlayPosition() override;
    void Configure() override;

private:
    void ReadSettings();
    void Start();
    void Stop();
    void Run(std::stop_token stop, AudioWorkCallback callback, int rate);

    std::mutex control_;  // Initialize, Close, Enable and Configure
    AudioWorkCallback callback_ = nullptr;
    bool closed_ = false;
    std::jthread thread_;
    FrameCounter written_;
    FrameCounter played_;
};

}  // namespace quom::drivers

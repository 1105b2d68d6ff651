// A driver without a device: its thread asks the host for sound at the
// pace of the sample rate and throws it away. The host falls back to it
// when no other driver is chosen.
#pragma once

#include "common/DriverLifecycle.h"
#include "common/FrameCounter.h"

#include <quom/WaveOutputDriver.h>

#include <thread>

namespace quom::drivers {

class SilentDriver final : public DriverLifecycle {
public:
    static constexpr int BlockFrames = MaxAudioBlockFrames;

    ~SilentDriver() override;
    int WritePosition() override;
    int PlayPosition() override;

private:
    bool Open(AudioWorkCallback callback) override;
    void Shut() override;
    bool Running() const override { return thread_.joinable(); }
    void TakeSettings() override;
    void Run(std::stop_token stop, AudioWorkCallback callback, int rate);

    std::jthread thread_;
    FrameCounter written_;
    FrameCounter played_;
};

}  // namespace quom::drivers

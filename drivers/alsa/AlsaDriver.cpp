/*
 * Plays sound through an ALSA PCM device. Open reads the settings, opens the PCM and starts a
 * thread whose Run loop pulls one period of float frames from the host callback, two samples per
 * frame, converts it to 16-bit and writes it with snd_pcm_writei. written_ counts the frames
 * handed to the device, and played_ trails it by what the device still holds. Shut stops and joins
 * the thread before it drops and closes the PCM.
 */
#include "alsa/AlsaDriver.h"

#include "common/BlockPump.h"
#include "common/DriverMessages.h"
#include "common/DriverSettings.h"
#include "common/SampleConvert.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace quom::drivers {

AlsaDriver::~AlsaDriver() { Close(); }

void AlsaDriver::Closed() {
    // Underruns counted by WritePeriod are reported to stderr only when any occurred.
    if (underruns_.load() > 0) {
        std::fprintf(stderr, "ALSA: %u underruns\n", underruns_.load());
    }
}

int AlsaDriver::WritePosition() { return written_.AsInt(); }

int AlsaDriver::PlayPosition() { return played_.AsInt(); }

AlsaSettings AlsaDriver::ReadSettings() {
    const DriverSettings settings(*this);
    AlsaSettings s;
    s.device = settings.String("Device", "default");
    s.rate = settings.Int("SampleRate", 44100, 8000, 192000);
    s.periodFrames = settings.Int("PeriodFrames", 256, 32, 8192);
    s.bufferFrames = settings.Int("BufferFrames", 1024, 64, 65536);
    // The host reads the rate from other threads.
    std::atomic_ref<int>(samplesPerSecond).store(s.rate);
    return s;
}

bool AlsaDriver::Open(AudioWorkCallback callback) {
    const AlsaSettings settings = ReadSettings();
    AlsaShape shape;
    const int err = OpenAlsaPcm(settings, &pcm_, &shape);
    if (err < 0) {
        TellUser("ALSA: cannot open the device \"%s\": %s", settings.device.c_str(), snd_strerror(err));
        return false;
    }
    // The device may run at a rate other than the one asked for, so the rate it granted replaces
    // the setting.
    std::atomic_ref<int>(samplesPerSecond).store(shape.rate);
    // Two samples per frame for one period; Run converts the whole block on every pass.
    hostBlock_.assign(2 * static_cast<size_t>(shape.periodFrames), 0.0f);
    deviceBlock_.assign(2 * static_cast<size_t>(shape.periodFrames), 0);
    failure_.store(0);
    thread_ = std::jthread([this, callback, period = shape.periodFrames](std::stop_token stop) {
        Run(stop, callback, period);
    });
    return true;
}

void AlsaDriver::Shut() {
    if (pcm_ == nullptr) {
        return;
    }
    // The thread is stopped and joined before the PCM is dropped and closed, so it never writes to
    // a closed handle.
    thread_.request_stop();
    thread_.join();
    snd_pcm_drop(pcm_);
    snd_pcm_close(pcm_);
    pcm_ = nullptr;
    // What the device held is gone.
    played_.Store(written_.Load());
    failure_.store(0);
}

void AlsaDriver::Run(std::stop_token stop, AudioWorkCallback callback, int periodFrames) {
    while (!stop.stop_requested()) {
        PullFrames(callback, hostBlock_.data(), periodFrames);
        ToS16(hostBlock_.data(), deviceBlock_.data(), deviceBlock_.size());
        if (!WritePeriod(stop, periodFrames)) {
            return;
        }
    }
}

bool AlsaDriver::WritePeriod(const std::stop_token& stop, int periodFrames) {
    int offset = 0;
    while (offset < periodFrames) {
        const snd_pcm_sframes_t written =
            snd_pcm_writei(pcm_, deviceBlock_.data() + 2 * offset, static_cast<snd_pcm_uframes_t>(periodFrames - offset));
        if (written == -EAGAIN) {
            // The device is full: wait for room, but never so long that a
            // stop request goes unseen.
            if (stop.stop_requested()) {
                return false;
            }
            snd_pcm_wait(pcm_, 100);
            continue;
        }
        if (written < 0) {
            if (written == -EPIPE) {
                underruns_.fetch_add(1, std::memory_order_relaxed);
            }
            // With silent set, recover prepares the stream again after an underrun or suspend; on
            // success the same offset is retried.
            const int err = snd_pcm_recover(pcm_, static_cast<int>(written), 1);
            if (err < 0) {
                // The thread gives up on the device here, so telling the
                // user (which copies the text) no longer holds up any sound.
                failure_.store(err);
                TellUser("ALSA: the device stopped: %s", snd_strerror(err));
                return false;
            }
            continue;
        }
        offset += static_cast<int>(written);
        written_.Advance(static_cast<uint32_t>(written));
        UpdatePlayed();
    }
    return true;
}

void AlsaDriver::UpdatePlayed() {
    snd_pcm_sframes_t delay = 0;
    // If the delay can't be read, played keeps its last value.
    if (snd_pcm_delay(pcm_, &delay) < 0) {
        return;
    }
    // Played = written - what the device still holds, never moving back.
    const uint32_t written = written_.Load();
    const uint32_t ahead = written - played_.Load();
    const uint32_t held = static_cast<uint32_t>(std::clamp<snd_pcm_sframes_t>(delay, 0, ahead));
    played_.Store(written - held);
}

}  // namespace quom::drivers

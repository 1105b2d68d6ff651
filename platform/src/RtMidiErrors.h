// What RtMidi reports through the error callback we set on every object, so
// that none of its exceptions reach our callers. While a message is sent
// (on the audio thread above all) the callback only raises a flag: the
// failure is then kept as a fixed text, which other threads read.
#pragma once

#include <RtMidi.h>

#include <atomic>
#include <string>

namespace platform {

struct RtMidiErrors {
    std::string error;    // the first error of the call
    std::string warning;  // the last warning, for when a call fails quietly
    // Raised around a send; the callback then raises sendFailed alone.
    std::atomic<bool> sending{false};
    std::atomic<bool> sendFailed{false};

    void Clear() {
        error.clear();
        warning.clear();
    }
    // Around RtMidi's send: true when it reported nothing.
    void BeginSend() {
        sendFailed.store(false, std::memory_order_relaxed);
        sending.store(true, std::memory_order_relaxed);
    }
    bool EndSend() {
        sending.store(false, std::memory_order_relaxed);
        return !sendFailed.load(std::memory_order_relaxed);
    }
    static void Report(RtMidiError::Type type, const std::string& text, void* self) {
        auto* errors = static_cast<RtMidiErrors*>(self);
        if (errors->sending.load(std::memory_order_relaxed)) {
            // The sender's thread: no allocation, no lock.
            errors->sendFailed.store(true, std::memory_order_relaxed);
            return;
        }
        if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING) errors->warning = text;
        else if (errors->error.empty()) errors->error = text;
    }
};

}  // namespace platform

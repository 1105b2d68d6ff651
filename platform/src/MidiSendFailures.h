// What a MIDI output's sends failed with, kept without a lock or an
// allocation (any thread may send, the audio thread above all): a fixed
// text, and how many messages were dropped because the port could not take
// them without waiting.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace platform {

class MidiSendFailures {
public:
    void Fail(const char* why) { text.store(why); }
    // Also counted.
    void Drop(const char* why) {
        dropped.fetch_add(1, std::memory_order_relaxed);
        text.store(why);
    }
    // An open, a close or a listing forgets the sends' failure.
    void Clear() { text.store(nullptr); }
    std::uint64_t Dropped() const { return dropped.load(std::memory_order_relaxed); }
    // The last send's failure, else what the port's other calls said.
    std::string Or(const std::string& other) const {
        const char* why = text.load();
        return why != nullptr ? std::string(why) : other;
    }

private:
    std::atomic<const char*> text{nullptr};
    std::atomic<std::uint64_t> dropped{0};
};

}  // namespace platform

// Messages for the user that any thread may post, the audio thread
// included, and that the user-interface thread takes out to show.
//
// Every slot is made with the mailbox: a post claims a free slot with one
// compare-and-swap, copies the texts into it (cut at the slot's size) and
// marks it full; it never locks, allocates or waits. When every slot is
// taken the message is dropped and counted. The user-interface thread
// drains the full slots oldest first and frees them again. Texts longer
// than a slot are cut at a character boundary.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class CMessageMailbox {
public:
    static constexpr int SlotCount = 16;
    static constexpr size_t TextBytes = 512;
    static constexpr size_t CaptionBytes = 64;

    // Any thread: never locks, allocates or waits. False when the message
    // was dropped because every slot was full.
    bool Post(std::string_view text, std::string_view caption) noexcept;

    // User-interface thread: hands every message posted before the call to
    // show(text, caption), oldest first, and returns how many there were.
    // Messages posted meanwhile (show may run a nested event loop) wait
    // for the next drain.
    template <typename Show>
    int Drain(Show&& show)
    {
        const uint64_t end = nextOrder.load(std::memory_order_acquire);
        int shown = 0;
        for (int slot; (slot = OldestFull(end)) >= 0; ++shown) {
            Slot& s = slots[static_cast<size_t>(slot)];
            const std::string text(s.text, s.textLength);
            const std::string caption(s.caption, s.captionLength);
            s.state.store(Free, std::memory_order_release);
            show(text, caption);
        }
        return shown;
    }

    // Messages waiting to be drained.
    int PendingCount() const noexcept;
    // Messages dropped since the mailbox was made.
    unsigned DroppedCount() const noexcept { return dropped.load(std::memory_order_relaxed); }

private:
    enum State : int { Free, Writing, Full };
    struct Slot {
        std::atomic<int> state{Free};
        uint64_t order = 0;
        size_t textLength = 0;
        size_t captionLength = 0;
        char text[TextBytes];
        char caption[CaptionBytes];
    };

    // The full slot posted first and before end, -1 when none.
    int OldestFull(uint64_t end) const noexcept;

    std::array<Slot, SlotCount> slots;
    std::atomic<uint64_t> nextOrder{0};
    std::atomic<unsigned> dropped{0};
};

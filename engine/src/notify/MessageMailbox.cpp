/*
 * Implements the mailbox's post, the oldest-first search that Drain repeats, and the pending
 * count. Each slot cycles from Free to Writing to Full and back to Free.
 */
#include "notify/MessageMailbox.h"

#include <cstring>

namespace {

// Copies what fits, never ending inside a UTF-8 character.
size_t CopyCut(char* to, size_t room, std::string_view from) noexcept
{
    size_t n = from.size();
    if (n > room) {
        n = room;
        // At the cut, step back while the byte there is a UTF-8 continuation byte (10xxxxxx), so
        // the kept prefix ends just before a lead byte. For example, room 5 with a 3-byte
        // character at bytes 4 to 6 keeps 4 bytes.
        while (n > 0 && (static_cast<unsigned char>(from[n]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(to, from.data(), n);
    return n;
}

}  // namespace

bool CMessageMailbox::Post(std::string_view text, std::string_view caption) noexcept
{
    for (Slot& slot : slots) {
        int expected = Free;
        // Only a Free slot can be claimed; slots being written or still full are passed over. The
        // acquire pairs with Drain's release of Free, so the old texts were already copied out.
        if (!slot.state.compare_exchange_strong(expected, Writing, std::memory_order_acquire))
            continue;
        slot.order = nextOrder.fetch_add(1, std::memory_order_relaxed);
        slot.textLength = CopyCut(slot.text, TextBytes, text);
        slot.captionLength = CopyCut(slot.caption, CaptionBytes, caption);
        // The release makes the order and the texts visible before OldestFull's acquire load can
        // see Full.
        slot.state.store(Full, std::memory_order_release);
        return true;
    }
    dropped.fetch_add(1, std::memory_order_relaxed);
    return false;
}

int CMessageMailbox::OldestFull(uint64_t end) const noexcept
{
    int oldest = -1;
    for (int i = 0; i < SlotCount; ++i) {
        const Slot& slot = slots[static_cast<size_t>(i)];
        // Slots numbered at or past end were posted after this drain began, so they wait for the
        // next one.
        if (slot.state.load(std::memory_order_acquire) != Full || slot.order >= end)
            continue;
        if (oldest < 0 || slot.order < slots[static_cast<size_t>(oldest)].order)
            oldest = i;
    }
    return oldest;
}

int CMessageMailbox::PendingCount() const noexcept
{
    int count = 0;
    for (const Slot& slot : slots)
        count += slot.state.load(std::memory_order_acquire) == Full ? 1 : 0;
    return count;
}

// Caps Lock, Num Lock and Scroll Lock as the X server's keyboard extension
// lights them, read on the X11 display the application runs on. Where
// there is none (Wayland without X11, the offscreen platform) the locks
// are not readable and read as all off. User-interface thread only.
#pragma once

#include <array>

struct KeyLocks {
    bool caps = false;
    bool num = false;
    bool scroll = false;
    bool operator==(const KeyLocks&) const = default;
};

class CKeyLockReader {
public:
    // Looks for the display and the three indicators once.
    CKeyLockReader();

    bool Readable() const { return display != nullptr; }
    // One round trip to the X server; all off when not readable.
    KeyLocks Read() const;

private:
    // The application's Xlib display (owned by Qt), or null.
    void* display = nullptr;
    // The indicators' bit numbers (caps, num, scroll); -1 when the keyboard
    // has no such indicator.
    std::array<int, 3> bits{-1, -1, -1};
};

// Play on the Silent driver (the one the studio plays on until the user
// chooses another) is heard nowhere: the status bar says why.
#pragma once

class CAudioDriverHost;

inline constexpr const char* SilentDriverPlayText =
    "The Silent driver plays nothing: choose another in View > Preferences > Wave Output";

// Whether the host's current driver is a Silent one; false without a host.
// User-interface thread.
bool PlaysOnSilentDriver(const CAudioDriverHost* drivers);

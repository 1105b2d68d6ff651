// Stands in for a window manager on a test's own X server: it takes the map
// requests of top-level windows, as a real one does to frame them, and maps
// each window a moment later from a thread of its own. A client that paints
// a window before the server has shown it (exposed it) paints into nothing,
// as on a desktop. Move, resize and restack requests are granted as asked.
#pragma once

#include <atomic>
#include <string>
#include <thread>

struct xcb_connection_t;

class CLateWindowManager {
public:
    explicit CLateWindowManager(const std::string& display);
    ~CLateWindowManager();
    CLateWindowManager(const CLateWindowManager&) = delete;
    CLateWindowManager& operator=(const CLateWindowManager&) = delete;

    // False when the display has a window manager already, or cannot be reached.
    bool Running() const { return thread.joinable(); }

private:
    void Run();

    xcb_connection_t* connection = nullptr;
    std::atomic<bool> stop{false};
    std::thread thread;
};

/*
 * Runs a minimal window manager on a test's X server. The constructor connects, claims
 * substructure redirect on the root, and only then starts a thread that runs Run. Run waits on the
 * connection, grants configure requests at once through Grant, and queues each map request to be
 * mapped MapDelay later. The destructor stops and joins that thread before disconnecting, because
 * the thread uses the connection until it ends.
 */
#include "LateWindowManager.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include <poll.h>

namespace {

// How long a window waits for its frame: about what a desktop takes.
constexpr auto MapDelay = std::chrono::milliseconds(150);

// A configure request granted as asked: its values in the order of their bits.
void Grant(xcb_connection_t* connection, const xcb_configure_request_event_t& request)
{
    // Seven slots, one per configure bit; values go packed in bit order, so a mask of width and
    // height alone sends {width, height}.
    uint32_t values[7];
    int n = 0;
    const uint16_t mask = request.value_mask;
    if (mask & XCB_CONFIG_WINDOW_X)
        values[n++] = static_cast<uint32_t>(static_cast<int32_t>(request.x));
    if (mask & XCB_CONFIG_WINDOW_Y)
        values[n++] = static_cast<uint32_t>(static_cast<int32_t>(request.y));
    if (mask & XCB_CONFIG_WINDOW_WIDTH)
        values[n++] = request.width;
    if (mask & XCB_CONFIG_WINDOW_HEIGHT)
        values[n++] = request.height;
    if (mask & XCB_CONFIG_WINDOW_BORDER_WIDTH)
        values[n++] = request.border_width;
    if (mask & XCB_CONFIG_WINDOW_SIBLING)
        values[n++] = request.sibling;
    if (mask & XCB_CONFIG_WINDOW_STACK_MODE)
        values[n++] = request.stack_mode;
    xcb_configure_window(connection, request.window, mask, values);
}

}  // namespace

CLateWindowManager::CLateWindowManager(const std::string& display)
{
    connection = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(connection))
        return;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
    // Only one client may redirect the root's children: the window manager.
    xcb_generic_error_t* error = xcb_request_check(
        connection, xcb_change_window_attributes_checked(connection, screen->root, XCB_CW_EVENT_MASK, &events));
    // The redirect is refused while another window manager holds it; no thread starts, so Running
    // reports false.
    if (error) {
        std::free(error);
        return;
    }
    thread = std::thread([this] { Run(); });
}

CLateWindowManager::~CLateWindowManager()
{
    // Run sees the flag within about 10 ms, the poll timeout.
    stop = true;
    if (thread.joinable())
        thread.join();
    if (connection)
        xcb_disconnect(connection);
}

void CLateWindowManager::Run()
{
    using Clock = std::chrono::steady_clock;
    std::vector<std::pair<xcb_window_t, Clock::time_point>> waiting;
    pollfd readable{xcb_get_file_descriptor(connection), POLLIN, 0};
    while (!stop && !xcb_connection_has_error(connection)) {
        // Woken by a request, or in time for the next window due.
        ::poll(&readable, 1, 10);
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            // The top bit only marks an event sent by another client.
            switch (event->response_type & ~0x80) {
            case XCB_MAP_REQUEST:
                waiting.emplace_back(reinterpret_cast<xcb_map_request_event_t*>(event)->window, Clock::now() + MapDelay);
                break;
            case XCB_CONFIGURE_REQUEST:
                Grant(connection, *reinterpret_cast<xcb_configure_request_event_t*>(event));
                break;
            default:
                break;
            }
            // Each event from xcb_poll_for_event is the caller's to free.
            std::free(event);
        }
        const Clock::time_point now = Clock::now();
        for (auto it = waiting.begin(); it != waiting.end();) {
            if (it->second <= now) {
                xcb_map_window(connection, it->first);
                it = waiting.erase(it);
            } else {
                ++it;
            }
        }
        // Without a flush the maps and configures could sit in the output buffer.
        xcb_flush(connection);
    }
}

// Painting a window while start-up holds the user-interface thread: no
// event loop runs until start-up is over, and a window that the window
// system has not shown yet (exposed) paints nothing. User-interface thread
// only.
#pragma once

class QWidget;

// Waits (a bounded time) until the window system has shown the window,
// taking only the window system's own events and timers meanwhile: no key
// or mouse press and no socket is handled in the middle of start-up. Then
// paints the whole window at once. A timer run meanwhile may have closed
// the window, or deleted it, when this returns.
void PaintAtOnce(QWidget& window);

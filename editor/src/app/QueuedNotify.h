// The engine's messages for the user, from any thread: queued and shown on
// the user-interface thread, one after another.
//
// Other threads, the audio thread among them, post into a mailbox of
// preallocated slots and raise a wake signal: no lock, no allocation, no
// wait. Messages of the user-interface thread itself queue without a limit.
#pragma once

#include <notify/EditorNotify.h>
#include <notify/MessageMailbox.h>
#include <platform/WakeSignal.h>

#include <QObject>

#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <utility>

class QSocketNotifier;
class QTimer;

class CQueuedNotify final : public QObject, public CEditorNotify {
public:
    using Show = std::function<void(const std::string& text, const std::string& caption)>;
    // Made on the user-interface thread, whose event loop shows the messages.
    explicit CQueuedNotify(Show show);

    // Any thread; see above.
    void PostMessage(std::string_view text, std::string_view caption) override;
    // User-interface thread: shows what is queued now (also at start-up,
    // before the event loop runs).
    void ShowPending();
    int PendingCount();

private:
    // The mailbox's messages join the user-interface thread's queue.
    void TakeFromMailbox();

    Show show;
    const std::thread::id uiThread;
    CMessageMailbox mailbox;
    platform::WakeSignal wake;
    QSocketNotifier* wakeNotifier = nullptr;
    QTimer* pollTimer = nullptr;  // only when no wake signal could be made
    std::deque<std::pair<std::string, std::string>> pending;
};

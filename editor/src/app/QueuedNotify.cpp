#include "app/QueuedNotify.h"

#include <QSocketNotifier>
#include <QTimer>

namespace {

constexpr int PollMs = 100;

}  // namespace

CQueuedNotify::CQueuedNotify(Show show) : show(std::move(show)), uiThread(std::this_thread::get_id())
{
    auto showAll = [this] {
        wake.Clear();
        ShowPending();
    };
    if (int fd = wake.Descriptor(); fd >= 0) {
        wakeNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(wakeNotifier, &QSocketNotifier::activated, this, showAll);
    } else {
        pollTimer = new QTimer(this);
        connect(pollTimer, &QTimer::timeout, this, showAll);
        pollTimer->start(PollMs);
    }
}

void CQueuedNotify::PostMessage(std::string_view text, std::string_view caption)
{
    if (std::this_thread::get_id() == uiThread) {
        TakeFromMailbox();
        pending.emplace_back(std::string(text), std::string(caption));
    } else if (!mailbox.Post(text, caption)) {
        return;  // every slot is full: the user has plenty to read already
    }
    wake.Raise();
}

void CQueuedNotify::TakeFromMailbox()
{
    mailbox.Drain([this](const std::string& text, const std::string& caption) { pending.emplace_back(text, caption); });
}

void CQueuedNotify::ShowPending()
{
    TakeFromMailbox();
    // A box runs an event loop of its own, which may show the next message
    // before this loop gets to it.
    while (!pending.empty()) {
        std::pair<std::string, std::string> message = std::move(pending.front());
        pending.pop_front();
        if (show)
            show(message.first, message.second);
    }
}

int CQueuedNotify::PendingCount()
{
    TakeFromMailbox();
    return static_cast<int>(pending.size());
}

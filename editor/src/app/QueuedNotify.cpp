#include "app/QueuedNotify.h"

#include <QMetaObject>

void CQueuedNotify::PostMessage(std::string_view text, std::string_view caption)
{
    bool first;
    {
        std::lock_guard guard(mutex);
        first = pending.empty();
        pending.emplace_back(std::string(text), std::string(caption));
    }
    // One queued call drains everything posted until it runs.
    if (first)
        QMetaObject::invokeMethod(this, [this] { ShowPending(); }, Qt::QueuedConnection);
}

void CQueuedNotify::ShowPending()
{
    for (;;) {
        std::pair<std::string, std::string> message;
        {
            std::lock_guard guard(mutex);
            if (pending.empty())
                return;
            message = std::move(pending.front());
            pending.erase(pending.begin());
        }
        if (show)
            show(message.first, message.second);
    }
}

int CQueuedNotify::PendingCount()
{
    std::lock_guard guard(mutex);
    return static_cast<int>(pending.size());
}

// The engine's messages for the user, from any thread: copied into a queue
// and shown on the user-interface thread, one after another.
#pragma once

#include <notify/EditorNotify.h>

#include <QObject>

#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CQueuedNotify final : public QObject, public CEditorNotify {
public:
    using Show = std::function<void(const std::string& text, const std::string& caption)>;
    explicit CQueuedNotify(Show show) : show(std::move(show)) {}

    void PostMessage(std::string_view text, std::string_view caption) override;
    // Shows what is queued now (start-up before the event loop runs).
    void ShowPending();
    int PendingCount();

private:
    Show show;
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> pending;
};

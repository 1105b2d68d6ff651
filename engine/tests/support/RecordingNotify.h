// A notify sink for tests: keeps every message (text, caption and the thread
// that posted it) and counts the machines it was told are deleted. Any
// thread may post; hand it to the song or the service under test.
#pragma once

#include <notify/EditorNotify.h>

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class RecordingNotify : public CEditorNotify {
public:
    struct Message {
        std::string text;
        std::string caption;
        std::thread::id thread;
    };

    void PostMessage(std::string_view text, std::string_view caption) override
    {
        std::lock_guard hold(guard);
        messages.push_back({std::string(text), std::string(caption), std::this_thread::get_id()});
    }
    void MachineDeleted(CHostMachine& machine) override
    {
        if (onDeleted)
            onDeleted(machine);
        std::lock_guard hold(guard);
        ++deleted;
    }

    std::vector<Message> Messages() const
    {
        std::lock_guard hold(guard);
        return messages;
    }
    // The texts alone, in the order they came.
    std::vector<std::string> Texts() const
    {
        std::lock_guard hold(guard);
        std::vector<std::string> texts;
        for (const Message& message : messages)
            texts.push_back(message.text);
        return texts;
    }
    int Deleted() const
    {
        std::lock_guard hold(guard);
        return deleted;
    }

    // Runs when a machine is told deleted, on the telling thread (set it
    // before the sink is in use).
    std::function<void(CHostMachine&)> onDeleted;

private:
    mutable std::mutex guard;
    std::vector<Message> messages;
    int deleted = 0;
};

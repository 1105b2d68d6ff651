// What the engine tells the editor: machines renamed or removed, columns
// lost, parameter layouts changed, messages for the user.
//
// The engine knows no window. The song session makes one implementation and
// hands it to the song and to every service that tells the user something;
// each of them takes none as silence, so the engine builds and runs its
// tests without a user interface.
#pragma once

#include <string_view>

class CHostMachine;

class CEditorNotify {
public:
    virtual ~CEditorNotify() = default;

    // Machine lists follow renames (a new machine gets its first name).
    virtual void MachineRenamed(CHostMachine& /*machine*/, std::string_view /*oldName*/) {}
    // The machine is being deleted, on the thread that deletes it, before
    // any of it goes: whatever refers to it (windows, lists, tracks) lets go.
    virtual void MachineDeleted(CHostMachine& /*machine*/) {}
    // The machine's patterns are about to lose input columns.
    virtual void ColumnsRemoved(CHostMachine& /*machine*/) {}
    // The machine's inputs or track count changed: rows built from its
    // parameter layout (the Parameters dialog) are out of date.
    virtual void ParameterLayoutChanged(CHostMachine& /*machine*/) {}

    // A message for the user. May be called from any thread, the audio
    // thread included: the implementation copies the texts, queues them for
    // the user-interface thread and returns at once; it never shows a box on
    // the calling thread and never blocks.
    virtual void PostMessage(std::string_view /*text*/, std::string_view /*caption*/) {}
};

// A message through notify, when there is one.
inline void PostTo(CEditorNotify* notify, std::string_view text, std::string_view caption)
{
    if (notify)
        notify->PostMessage(text, caption);
}

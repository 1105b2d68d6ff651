// What the machine graph window asks the user and which windows it opens.
// The studio answers with its dialogs and message boxes; tests answer from
// a script. User-interface thread.
#pragma once

#include "core/dialogs/NewMachineChoice.h"

#include <optional>
#include <string>

class CHostMachine;

enum class StereoChannel { Left, Right };

inline constexpr const char* RemoveMachineFailedText = "RemoveMachine failed";
inline constexpr const char* NoMachineHelpText = "Sorry, there's no help for this machine yet.";
inline constexpr const char* MachineEditorHelpTopic = "MachineEditor";

class IMachineViewPrompts {
public:
    virtual ~IMachineViewPrompts() = default;

    // A type and a name for a new machine; none when cancelled.
    virtual std::optional<NewMachineChoice> ChooseNewMachine() = 0;
    // A new name under the title, starting from current; none when cancelled.
    virtual std::optional<std::string> AskName(const std::string& title, const std::string& current) = 0;
    // "No undo!" under "Remove machine?", No preselected: true for Yes.
    virtual bool AskRemoveMachine() = 0;
    // Which channel of a stereo output a mono input takes.
    virtual StereoChannel AskStereoChannel() = 0;

    virtual void ShowParameters(CHostMachine& machine) = 0;
    virtual void ShowAttributes(CHostMachine& machine) = 0;
    // The signal analysis window of machine's output under the title.
    virtual void OpenSignalAnalysis(const std::string& title, CHostMachine& machine) = 0;
    // A help page of the studio by topic.
    virtual void OpenHelpTopic(const std::string& topic) = 0;
    // A file in the desktop's viewer; false when it could not be opened.
    virtual bool OpenPage(const std::string& path) = 0;
    virtual void Tell(const std::string& text) = 0;
    // Around a change that may take a moment (a connection under the song lock).
    virtual void SetBusy(bool /*busy*/) {}
};

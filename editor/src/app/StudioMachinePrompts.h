// The studio's answers to the machine graph window: its message boxes, the
// machine dialogs, the help pages and the desktop's page opener.
// User-interface thread.
#pragma once

#include "core/machines/MachineViewPrompts.h"

#include <functional>
#include <string>

class CSongSession;
class QWidget;

class CStudioMachinePrompts final : public IMachineViewPrompts {
public:
    // The studio actions the prompts forward. Any hook left empty is skipped, and an empty
    // openPage makes OpenPage return false.
    struct Hooks {
        std::function<void(CHostMachine& machine)> showParameters;
        std::function<void(const std::string& topic)> openHelpTopic;
        std::function<bool(const std::string& path)> openPage;
        std::function<void(const std::string& text)> tell;
    };
    // The session is held by reference and must outlive the prompts. The owner stays null until
    // SetOwner is called.
    CStudioMachinePrompts(CSongSession& session, Hooks hooks) : session(session), hooks(std::move(hooks)) {}
    // The window that the dialogs and boxes are parented to; while it is null they get no parent
    // window.
    void SetOwner(QWidget* window) { owner = window; }

    std::optional<NewMachineChoice> ChooseNewMachine() override;
    std::optional<std::string> AskName(const std::string& title, const std::string& current) override;
    bool AskRemoveMachine() override;
    StereoChannel AskStereoChannel() override;
    void ShowParameters(CHostMachine& machine) override;
    void ShowAttributes(CHostMachine& machine) override;
    void OpenSignalAnalysis(const std::string& title, CHostMachine& machine) override;
    void OpenHelpTopic(const std::string& topic) override;
    bool OpenPage(const std::string& path) override;
    void Tell(const std::string& text) override;
    void SetBusy(bool busy) override;

private:
    CSongSession& session;
    Hooks hooks;
    QWidget* owner = nullptr;
};

/*
 * Answers the machine graph window with dialogs and message boxes parented to the owner window.
 * Parameter windows, help topics, pages and notices go on to the hooks, and any unset hook is
 * skipped.
 */
#include "app/StudioMachinePrompts.h"

#include "ui/dialogs/AttributesDialog.h"
#include "ui/dialogs/NewMachineDialog.h"
#include "ui/dialogs/RenameDialog.h"
#include "ui/machines/MachineQuestions.h"
#include "ui/tools/SignalAnalysisDlg.h"

#include <QApplication>
#include <QMessageBox>

#include <memory>

std::optional<NewMachineChoice> CStudioMachinePrompts::ChooseNewMachine()
{
    return RunNewMachineDialog(session, owner);
}

std::optional<std::string> CStudioMachinePrompts::AskName(const std::string& title, const std::string& current)
{
    return RunRenameDialog(title, current, owner);
}

bool CStudioMachinePrompts::AskRemoveMachine()
{
    // The question box made by NewRemoveMachineQuestion is owned here and deleted when the
    // function returns.
    std::unique_ptr<QMessageBox> question(NewRemoveMachineQuestion(owner));
    return question->exec() == QMessageBox::Yes;
}

StereoChannel CStudioMachinePrompts::AskStereoChannel()
{
    std::unique_ptr<QMessageBox> question(NewStereoChannelQuestion(owner));
    question->exec();
    // The channel is read from the box itself after exec returns, not from exec's return value.
    return StereoChannelAnswer(*question);
}

void CStudioMachinePrompts::ShowParameters(CHostMachine& machine)
{
    if (hooks.showParameters)
        hooks.showParameters(machine);
}

void CStudioMachinePrompts::ShowAttributes(CHostMachine& machine) { RunAttributesDialog(session, &machine, owner); }

void CStudioMachinePrompts::OpenSignalAnalysis(const std::string& title, CHostMachine& machine)
{
    ::OpenSignalAnalysis(session, &machine, title, owner);
}

void CStudioMachinePrompts::OpenHelpTopic(const std::string& topic)
{
    if (hooks.openHelpTopic)
        hooks.openHelpTopic(topic);
}

// Without an openPage hook the page counts as not opened, and the result is false.
bool CStudioMachinePrompts::OpenPage(const std::string& path) { return hooks.openPage && hooks.openPage(path); }

void CStudioMachinePrompts::Tell(const std::string& text)
{
    if (hooks.tell)
        hooks.tell(text);
}

void CStudioMachinePrompts::SetBusy(bool busy)
{
    // No flag pairs these calls, and Qt stacks override cursors, so each SetBusy(true) needs its
    // own SetBusy(false).
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

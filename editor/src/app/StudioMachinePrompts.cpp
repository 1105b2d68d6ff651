#include "app/StudioMachinePrompts.h"

#include "core/session/SongSession.h"
#include "ui/machines/MachineQuestions.h"

#include <registry/MachineTypeRegistry.h>

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>

#include <memory>

std::optional<NewMachineRequest> CStudioMachinePrompts::ChooseNewMachine()
{
    QStringList names;
    CMachineTypeRegistry& types = session.MachineTypes();
    const CMachineType* type = nullptr;
    for (const char* key = types.First(&type); key; key = types.Next(&type))
        if (type->kind != MachineKindMaster)
            names << QString::fromStdString(type->name);
    bool ok = false;
    const QString typeName = QInputDialog::getItem(owner, "New machine", "Type:", names, 0, false, &ok);
    if (!ok || typeName.isEmpty())
        return std::nullopt;
    const QString name = QInputDialog::getText(owner, "New machine", "Name:", QLineEdit::Normal, typeName, &ok);
    if (!ok)
        return std::nullopt;
    return NewMachineRequest{typeName.toStdString(), name.toStdString()};
}

std::optional<std::string> CStudioMachinePrompts::AskName(const std::string& title, const std::string& current)
{
    bool ok = false;
    const QString name = QInputDialog::getText(owner, QString::fromStdString(title), "Name:", QLineEdit::Normal,
                                               QString::fromStdString(current), &ok);
    if (!ok)
        return std::nullopt;
    return name.toStdString();
}

bool CStudioMachinePrompts::AskRemoveMachine()
{
    std::unique_ptr<QMessageBox> question(NewRemoveMachineQuestion(owner));
    return question->exec() == QMessageBox::Yes;
}

StereoChannel CStudioMachinePrompts::AskStereoChannel()
{
    std::unique_ptr<QMessageBox> question(NewStereoChannelQuestion(owner));
    question->exec();
    return StereoChannelAnswer(*question);
}

void CStudioMachinePrompts::ShowParameters(CHostMachine&) {}

void CStudioMachinePrompts::ShowAttributes(CHostMachine&) {}

// The signal analysis window is not built yet.
void CStudioMachinePrompts::OpenSignalAnalysis(const std::string&, CHostMachine&) {}

void CStudioMachinePrompts::OpenHelpTopic(const std::string& topic)
{
    if (hooks.openHelpTopic)
        hooks.openHelpTopic(topic);
}

bool CStudioMachinePrompts::OpenPage(const std::string& path) { return hooks.openPage && hooks.openPage(path); }

void CStudioMachinePrompts::Tell(const std::string& text)
{
    if (hooks.tell)
        hooks.tell(text);
}

void CStudioMachinePrompts::SetBusy(bool busy)
{
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

/*
 * Implements the application's prompts with Qt message boxes and file dialogs, each modal and
 * parented to the owner set by SetOwner. The file dialogs answer an empty string when cancelled. A
 * song name typed without a song extension gets one from the chosen filter. Message boxes take
 * their icon from the caption, and the yes/no question defaults to No.
 */
#include "app/UserPrompts.h"

#include "ui/dialogs/RenameDialog.h"
#include "ui/dialogs/WholeCaption.h"

#include <registry/MachineTypeRegistry.h>

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace {

// The boxes that warn rather than inform.
QMessageBox::Icon MessageIconFor(const std::string& caption)
{
    // Captions are compared by value: WarningCaption and "Poo" get the warning icon, and every
    // other caption, an empty one included, gets the information icon.
    return caption == WarningCaption || caption == "Poo" ? QMessageBox::Warning : QMessageBox::Information;
}

}  // namespace

void CWidgetPrompts::Message(const std::string& text, const std::string& caption)
{
    QMessageBox box(MessageIconFor(caption), QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Ok, owner);
    box.exec();
}

SaveAnswer CWidgetPrompts::AskSave(const std::string& title)
{
    // Yes is the default button, so Enter saves, and Escape answers Cancel.
    auto answer = QMessageBox::question(owner, "Quom", QString("Save changes to %1?").arg(QString::fromStdString(title)),
                                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::Yes)
        return SaveAnswer::Yes;
    // Any answer other than Yes or No counts as Cancel.
    return answer == QMessageBox::No ? SaveAnswer::No : SaveAnswer::Cancel;
}

bool CWidgetPrompts::AskYesNo(const std::string& text, const std::string& caption)
{
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Yes | QMessageBox::No, owner);
    // No is the default, so pressing Enter alone declines.
    box.setDefaultButton(QMessageBox::No);
    // The caption often holds the question ("Delete last track", "sure?").
    FitCaption(box);
    return box.exec() == QMessageBox::Yes;
}

std::string CWidgetPrompts::OpenSongName(const std::string& folder)
{
    // The dialog starts in the given folder with the song filters; Cancel gives an empty string.
    return QFileDialog::getOpenFileName(owner, "Open", QString::fromStdString(folder), SongFileFilter).toStdString();
}

std::string CWidgetPrompts::OpenFileName(const std::string& title, const std::string& filter)
{
    // No start folder is passed, so Qt chooses where the dialog opens; Cancel gives an empty
    // string.
    return QFileDialog::getOpenFileName(owner, QString::fromStdString(title), QString(), QString::fromStdString(filter))
        .toStdString();
}

std::string CWidgetPrompts::SaveFileName(const std::string& title, const std::string& filter,
                                         const std::string& suffix)
{
    QFileDialog dialog(owner, QString::fromStdString(title), QString(), QString::fromStdString(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The suffix is appended when the typed name has none.
    dialog.setDefaultSuffix(QString::fromStdString(suffix));
    // A cancelled dialog, or one that returns no file, gives an empty name.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front().toStdString();
}

void CWidgetPrompts::RunModal(QDialog& dialog) { dialog.exec(); }

std::string CWidgetPrompts::SaveSongName(const std::string& proposed)
{
    QString selected;
    // selected receives the text of the filter the user chose, which the extension rule reads. For
    // example, "song" under "Songs without waves (*.qsn)" becomes "song.qsn". Under the other two
    // filters it becomes "song.qsx". "song.QSN" is kept as typed.
    QString name = QFileDialog::getSaveFileName(owner, "Save As", QString::fromStdString(proposed), SongFileFilter,
                                                &selected);
    // A name without extension gets the one of the chosen filter.
    if (!name.isEmpty() && !name.endsWith(".qsx", Qt::CaseInsensitive) && !name.endsWith(".qsn", Qt::CaseInsensitive))
        name += selected.contains("without") ? ".qsn" : ".qsx";
    return name.toStdString();
}

std::string CWidgetPrompts::PickFolder(const std::string& title)
{
    // Cancel gives an empty string.
    return QFileDialog::getExistingDirectory(owner, QString::fromStdString(title)).toStdString();
}

// This overload adds no default suffix: the name comes back as typed, or empty on Cancel.
std::string CWidgetPrompts::SaveFileName(const std::string& title, const std::string& filter)
{
    return QFileDialog::getSaveFileName(owner, QString::fromStdString(title), QString(), QString::fromStdString(filter))
        .toStdString();
}

std::optional<std::string> CWidgetPrompts::AskName(const std::string& title, const std::string& current)
{
    return RunRenameDialog(title, current, owner);
}

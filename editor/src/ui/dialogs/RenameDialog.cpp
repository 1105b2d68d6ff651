/*
 * A modal dialog with one line edit beside OK and Cancel. SetName fills the edit and Name reads it
 * back. Each time the dialog shows, the whole text is selected and focused, so typing replaces it.
 */
#include "ui/dialogs/RenameDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLineEdit>

CRenameDlg::CRenameDlg(const QString& title, QWidget* parent) : QDialog(parent)
{
    setObjectName("RenameDialog");
    setWindowTitle(title);
    edit = new QLineEdit(this);
    edit->setObjectName("Name");
    edit->setMinimumWidth(200);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(edit);
    layout->addWidget(buttons);
}

void CRenameDlg::SetName(const std::string& name) { edit->setText(QString::fromStdString(name)); }

std::string CRenameDlg::Name() const { return edit->text().toStdString(); }

void CRenameDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    edit->selectAll();
    edit->setFocus(Qt::OtherFocusReason);
}

std::optional<std::string> RunRenameDialog(const std::string& title, const std::string& current, QWidget* parent)
{
    CRenameDlg dialog(QString::fromStdString(title), parent);
    dialog.SetName(current);
    // Cancel, Escape and closing the window all give nothing. An accepted dialog returns the text
    // as it stands, even when it is empty or unchanged.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Name();
}

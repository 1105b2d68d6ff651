/*
 * Builds the pattern dialog's name field, its editable length box and its OK button from a form
 * that supplies the caption, the initial texts and whether the length may change. Every edit of
 * either field asks the form again, through Validate, whether OK is allowed.
 */
#include "ui/pattern/NewPatternDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Offered rows; the box stays editable, so any typed length is also passed to the form.
const char* const LengthChoices[] = {"1",  "4",  "8",  "12",  "16",  "24",  "32",
                                     "48", "64", "96", "128", "192", "256", "512"};

}  // namespace

CNewPatternDialog::CNewPatternDialog(CNewPatternForm form, QWidget* parent) : QDialog(parent), form(std::move(form))
{
    const CNewPatternForm& f = this->form;
    setWindowTitle(QString::fromStdString(f.Caption()));
    name = new QLineEdit(QString::fromStdString(f.InitialName()));
    length = new QComboBox;
    length->setEditable(true);
    for (const char* choice : LengthChoices)
        length->addItem(choice);
    // Set after the items, so the form's initial length shows even when it matches none of them.
    length->setEditText(QString::fromStdString(f.InitialLength()));
    length->setEnabled(f.LengthEditable());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    ok = buttons->button(QDialogButtonBox::Ok);

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel("Name"), 0, 0);
    layout->addWidget(name, 0, 1, 1, 2);
    layout->addWidget(new QLabel("Length"), 1, 0);
    layout->addWidget(length, 1, 1);
    layout->addWidget(new QLabel("rows"), 1, 2);
    layout->addWidget(buttons, 2, 0, 1, 3);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A length chosen from the list counts as much as a typed one.
    connect(name, &QLineEdit::textChanged, this, [this] { Validate(); });
    connect(length, &QComboBox::editTextChanged, this, [this] { Validate(); });
    connect(length, &QComboBox::currentTextChanged, this, [this] { Validate(); });
    // Run once here, so OK starts in the right state before any edit.
    Validate();
    // Selected, so typing replaces the suggested name.
    name->selectAll();
    name->setFocus();
}

std::string CNewPatternDialog::Name() const { return name->text().toStdString(); }

// currentText of an editable box is its edit text, whether typed or picked.
std::string CNewPatternDialog::LengthText() const { return length->currentText().toStdString(); }

void CNewPatternDialog::Validate() { ok->setEnabled(form.OkEnabled(Name(), LengthText())); }

// The pattern dialog: a name and a length in rows, in the form the command
// asks for (new, properties, copy). OK is enabled while both are valid.
#pragma once

#include "core/pattern/NewPatternForm.h"

#include <QDialog>

#include <string>

class QComboBox;
class QLineEdit;
class QPushButton;

class CNewPatternDialog : public QDialog {
public:
    CNewPatternDialog(CNewPatternForm form, QWidget* parent = nullptr);

    QLineEdit* NameEdit() const { return name; }
    QComboBox* LengthBox() const { return length; }
    QPushButton* OkButton() const { return ok; }
    std::string Name() const;
    std::string LengthText() const;

private:
    void Validate();

    CNewPatternForm form;
    QLineEdit* name;
    QComboBox* length;
    QPushButton* ok;
};

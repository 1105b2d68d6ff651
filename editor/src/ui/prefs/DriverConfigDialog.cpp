/*
 * Builds a form with one row per setting field of the named driver and seeds each editor from
 * values by position. A value missing at the end of the list falls back to a default
 * DriverSettingValue. The editors are kept in field order, so Values() returns values in the same
 * order as the fields. Each editor's object name is its field key, and Field() searches by that
 * name.
 */
#include "ui/prefs/DriverConfigDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

CDriverConfigDlg::CDriverConfigDlg(const std::string& name, const std::vector<DriverSettingValue>& values,
                                   QWidget* parent)
    : QDialog(parent)
{
    setObjectName("DriverConfigDialog");
    setWindowTitle(QString("%1 settings").arg(QString::fromStdString(name)));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    std::span<const DriverSettingField> fields = DriverSettingFields(name);
    for (size_t i = 0; i < fields.size(); ++i) {
        const DriverSettingField& field = fields[i];
        // When values is shorter than fields, the missing ones are defaulted; values beyond the
        // field count are ignored.
        DriverSettingValue value = i < values.size() ? values[i] : DriverSettingValue{};
        QWidget* editor = nullptr;
        switch (field.kind) {
        case DriverFieldKind::Text: {
            auto* line = new QLineEdit(QString::fromStdString(value.text), this);
            line->setMaxLength(MaxDriverTextBytes);
            form->addRow(field.label, line);
            editor = line;
            break;
        }
        case DriverFieldKind::Number: {
            auto* spin = new QSpinBox(this);
            // The range is set first so that setValue clamps a stored number to it; for example,
            // 99 with a maximum of 48 shows 48.
            spin->setRange(field.minimum, field.maximum);
            spin->setValue(value.number);
            form->addRow(field.label, spin);
            editor = spin;
            break;
        }
        case DriverFieldKind::Switch: {
            // A switch carries its own label as the check box text and takes a whole form row.
            auto* check = new QCheckBox(field.label, this);
            // Any nonzero stored number shows as checked.
            check->setChecked(value.number != 0);
            form->addRow(check);
            editor = check;
            break;
        }
        }
        editor->setObjectName(field.key);
        editors.push_back(editor);
    }
    // With no fields, the dialog shows a note in place of the form.
    if (fields.empty())
        layout->addWidget(new QLabel("This driver has no settings of its own.", this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Room for a device name such as "plughw:CARD=USB,DEV=0".
    setMinimumWidth(360);
}

// Reads the editors in field order, so value i belongs to field i; a switch gives 1 or 0, and only
// the member its kind sets is filled, the others keeping their defaults.
std::vector<DriverSettingValue> CDriverConfigDlg::Values() const
{
    std::vector<DriverSettingValue> values;
    for (QWidget* editor : editors) {
        DriverSettingValue value;
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            value.text = line->text().toStdString();
        else if (auto* spin = qobject_cast<QSpinBox*>(editor))
            value.number = spin->value();
        else if (auto* check = qobject_cast<QCheckBox*>(editor))
            value.number = check->isChecked() ? 1 : 0;
        values.push_back(std::move(value));
    }
    return values;
}

// Linear search by object name; returns the first match, or null for an unknown key.
QWidget* CDriverConfigDlg::Field(const char* key) const
{
    for (QWidget* editor : editors)
        if (editor->objectName() == key)
            return editor;
    return nullptr;
}

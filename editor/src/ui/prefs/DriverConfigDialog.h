// The small dialog of the Wave Output page's "&Config": the current
// driver's own settings (device, rate and buffer sizes, or the JACK server
// and client), one row per field the editor core knows for that driver.
// OK keeps the values in Values(); the page stores them and reopens the
// driver. User-interface thread only.
#pragma once

#include "core/prefs/DriverSettingsForm.h"

#include <QDialog>

#include <string>
#include <vector>

class QPushButton;

class CDriverConfigDlg : public QDialog {
public:
    CDriverConfigDlg(const std::string& driverName, const std::vector<DriverSettingValue>& values,
                     QWidget* parent = nullptr);

    // What the rows hold now, one value per field.
    std::vector<DriverSettingValue> Values() const;
    // The row's editor of a field, by its key (a QLineEdit, QSpinBox or QCheckBox).
    QWidget* Field(const char* key) const;
    QPushButton* OkButton() const { return ok; }

private:
    std::vector<QWidget*> editors;
    QPushButton* ok = nullptr;
};

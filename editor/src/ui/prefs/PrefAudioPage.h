// The "Wave Output" page: the audio driver to use, and "&Config" for the
// current driver's own settings. Apply switches to the chosen driver (also
// when it is the current one); with no driver chosen it fails.
// User-interface thread only.
#pragma once

#include "ui/prefs/PrefPage.h"

#include <QPointer>

class CDriverConfigDlg;
class CSongSession;
class QComboBox;
class QPushButton;

class CPrefAudio : public CPrefPage {
public:
    explicit CPrefAudio(CSongSession& session, QWidget* parent = nullptr);

    QComboBox* DriverList() const { return drivers; }
    QPushButton* ConfigButton() const { return config; }
    // The open Configure dialog, or null.
    CDriverConfigDlg* ConfigDialog() const;

    bool Apply() override;

protected:
    void Fill() override;

private:
    void OnConfig();

    CSongSession& session;
    QComboBox* drivers;
    QPushButton* config;
    QPointer<CDriverConfigDlg> configDialog;
};

// The tip of the day: one tip from the tips file, Next Tip for another, and
// whether the tips come at start-up. The dialog's model keeps the file open
// and stores, when the dialog goes, where the next one begins.
#pragma once

#include "core/tips/TipOfTheDay.h"

#include <QDialog>

#include <string>

class QCheckBox;
class QLabel;
class QPushButton;
namespace platform {
class Settings;
}

class CTipDlg : public QDialog {
public:
    CTipDlg(platform::Settings& settings, const std::string& tipsFile, QWidget* parent = nullptr);

    const CTipOfTheDay& Tips() const { return tips; }
    QLabel* TipText() const { return tipText; }
    QPushButton* NextButton() const { return next; }
    QPushButton* CloseButton() const { return closeButton; }
    QCheckBox* StartupBox() const { return startup; }
    // Our own 40 x 53 picture beside "Did you know...".
    static QPixmap Picture();

    // Close stores the check box; Escape and the close box do not.
    void accept() override;

private:
    void ShowTip();

    CTipOfTheDay tips;
    QLabel* tipText;
    QPushButton* next;
    QPushButton* closeButton;
    QCheckBox* startup;
};

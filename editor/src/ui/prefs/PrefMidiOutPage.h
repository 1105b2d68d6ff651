// The "MIDI Output" page: one check box per MIDI output device of the
// system; the checked devices are kept open for the machines. Apply stores
// the choice, opens and closes devices to match and tells each device that
// failed.
// User-interface thread only.
#pragma once

#include "ui/prefs/PrefPage.h"

class CSongSession;
class IUserPrompts;
class QLabel;
class QListWidget;

class CPrefMidiOut : public CPrefPage {
public:
    CPrefMidiOut(CSongSession& session, IUserPrompts& prompts, QWidget* parent = nullptr);

    QListWidget* Devices() const { return devices; }

    bool Apply() override;

protected:
    void Fill() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CSongSession& session;
    IUserPrompts& prompts;
    QListWidget* devices;
    QLabel* note;
};

// The "MIDI Output" page: one check box per MIDI output port of the system
// (the studio's own ports are never among them); the checked ports are kept
// open for the machines, each as a device of its own. Apply stores
// the choice, opens and closes devices to match and tells each device that
// failed.
// User-interface thread only.
#pragma once

#include "ui/prefs/PrefPage.h"

#include <string>
#include <vector>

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
    std::vector<std::string> listed;  // the ports the list shows, in its order
};

// The Add Controller dialog: learns a MIDI controller by the user moving it.
// While it is open the session posts every controller message of the open
// MIDI input to the change stream, where the dialog hears it on the
// user-interface thread and shows its controller, channel and value. OK
// needs a received controller and a name the settings can store (no comma,
// see IsStorableControllerName). Without an open MIDI input
// nothing is ever received.
// User-interface thread only.
#pragma once

#include <midi/MidiControllerBinding.h>

#include <QDialog>

#include <optional>

class CSongSession;
class QLabel;
class QLineEdit;
class QPushButton;
struct SongChange;

class CAddControllerDlg : public QDialog {
public:
    explicit CAddControllerDlg(CSongSession& session, QWidget* parent = nullptr);
    ~CAddControllerDlg() override;

    QLabel* ControllerText() const { return controllerText; }
    QLabel* ChannelText() const { return channelText; }
    QLabel* ValueText() const { return valueText; }
    QLineEdit* NameEdit() const { return name; }
    QPushButton* OkButton() const { return ok; }
    bool ControllerReceived() const { return received; }

    // The name, channel and controller (after OK).
    MidiControllerBinding Result() const;

    void SetController(int controller, int channel, int value);
    void done(int result) override;

private:
    void OnChange(const SongChange& change);
    void UpdateOk();
    void StopLearning();

    CSongSession& session;
    QLabel* controllerText;
    QLabel* channelText;
    QLabel* valueText;
    QLineEdit* name;
    QPushButton* ok;
    int controller = 0;
    int channel = 0;
    int value = 0;
    bool received = false;
    bool learning = false;
    int subscription = 0;
};

// Runs the dialog modally; the named controller, or nothing when cancelled.
std::optional<MidiControllerBinding> RunAddControllerDialog(CSongSession& session, QWidget* parent);

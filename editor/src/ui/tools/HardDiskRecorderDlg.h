// The hard disk recorder's window (View > Hard Disk Recorder): the output
// file, Rec and Stop, the "Auto start/stop" option that lets Play and Pause
// start and stop the recording, and the time and size recorded. The
// recording itself is the session's recorder, which outlives the window:
// a file chosen once is offered again when the window is reopened.
// Closing the window stops a running recording. User-interface thread only.
#pragma once

#include <QDialog>

class CHardDiskRecorder;
class CSongSession;
class IUserPrompts;
class QCheckBox;
class QLabel;
class QPushButton;

class CHardDiskRecorderDlg : public QDialog {
public:
    static constexpr const char* WaveFilter = "Microsoft PCM waves (*.wav)";

    CHardDiskRecorderDlg(CSongSession& session, IUserPrompts& prompts, QWidget* parent = nullptr);
    // A recording still running is stopped (the main window deletes an open
    // recorder window when it goes).
    ~CHardDiskRecorderDlg() override;

    // Rec, and Play with the automatic option on.
    void StartIfReady();
    // Stop, and Pause with the automatic option on.
    void Stop();
    bool Automatic() const;
    // The 50 ms timer: the time and size when they changed.
    void UpdateDisplay();

    QPushButton* OutputButton() const { return output; }
    QPushButton* RecButton() const { return rec; }
    QPushButton* StopButton() const { return stop; }
    QCheckBox* AutoBox() const { return autoBox; }
    QLabel* TimeText() const { return timeText; }
    QLabel* SizeText() const { return sizeText; }

protected:
    // Escape and the close box.
    void reject() override;

private:
    void OnOutput();
    void ShowFile();

    CSongSession& session;
    CHardDiskRecorder& recorder;
    IUserPrompts& prompts;
    QPushButton* output;
    QPushButton* rec;
    QPushButton* stop;
    QCheckBox* autoBox;
    QLabel* timeText;
    QLabel* sizeText;
    long long lastShown = -1;
};

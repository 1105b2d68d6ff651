// The preferences: four pages in a modal dialog with OK, Cancel and Apply.
// OK and Apply run the apply step of every page shown so far, in page
// order, and stop at the first that fails (that page is brought to the
// front and the dialog stays open); Cancel leaves what was not applied.
// Apply is enabled once a page has been changed.
// User-interface thread only.
#pragma once

#include <QDialog>

class CPrefAudio;
class CPrefMIDI;
class CPrefMidiOut;
class CPrefPage;
class CPrefWavetable;
class CSongSession;
class IUserPrompts;
class QPushButton;
class QTabWidget;

class CPreferences : public QDialog {
public:
    CPreferences(CSongSession& session, IUserPrompts& prompts, QWidget* parent = nullptr);

    QTabWidget* Tabs() const { return tabs; }
    CPrefAudio* AudioPage() const { return audio; }
    CPrefWavetable* WavetablePage() const { return wavetable; }
    CPrefMIDI* MidiPage() const { return midi; }
    CPrefMidiOut* MidiOutPage() const { return midiOut; }
    QPushButton* OkButton() const { return ok; }
    QPushButton* ApplyButton() const { return apply; }
    QPushButton* CancelButton() const { return cancel; }

    // The apply steps of the shown pages; false when one failed.
    bool ApplyShownPages();
    void accept() override;

private:
    void OnApply();

    QTabWidget* tabs;
    CPrefAudio* audio;
    CPrefWavetable* wavetable;
    CPrefMIDI* midi;
    CPrefMidiOut* midiOut;
    QPushButton* ok;
    QPushButton* apply;
    QPushButton* cancel;
};

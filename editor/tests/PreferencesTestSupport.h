// The preferences in a running studio, for the tests of their pages: the
// studio's settings give ALSA a capture file and JACK a client name of the
// test's own, no MIDI output reaches the system's devices, and the steps
// go through the dialog the way a user takes them.
#pragma once

#include "DialogTestSupport.h"

#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <vector>

class CHostMachine;
class CPreferences;
class CQuomApp;
class QComboBox;
namespace platform {
class FakeMidiOut;
}

std::string Pid();
// Where the ALSA driver's capture device writes.
std::string CapturePath();
// The Silent, ALSA and JACK drivers' settings of the studio.
std::string StudioSettings();
// A JACK server answers; when none does the test is skipped, unless
// QUOM_JACK_RUNNING says one must.
bool NeedJack();
// Chooses a list entry the way a user does with the keyboard.
void ChooseWithKeys(QComboBox* box, int index);
// The first entry whose text holds text; -1 for none.
int EntryOf(QComboBox* box, const std::string& text);
// A click on the dialog's tab.
void ShowTab(CPreferences* dialog, int index);
// The field's text selected and typed over.
void TypeInto(QWidget* field, const QString& text);

class PreferencesTest : public ::testing::Test {
protected:
    explicit PreferencesTest(std::string settings = StudioSettings());
    void SetUp() override;
    void TearDown() override;

    CQuomApp& App();
    CSongSession& Session();
    // View > Preferences; the dialog, shown.
    CPreferences* Open();
    // OK, then the dialog is gone.
    bool PressOk(CPreferences* dialog);
    int DriverIndex(const std::string& name);
    // A Test Probe connected to the master.
    CHostMachine* PlayingProbe();
    // The probe's plug-in is told the rate at a tick.
    bool RateAtTick(int rate);
    bool SongMoves();
    // No song lock timed out, as the studio's messages tell.
    bool NoLockTimeout();

    DialogStudio s;
    std::vector<std::string> outputNames{"Synth", "Drums", "Lights"};
    std::vector<platform::FakeMidiOut*> outputs;
};

// A studio on the test machines' program folder (the Silent driver plays),
// for tests that drive its dialogs with real mouse and key events.
#pragma once

#include "TestApp.h"

#include <string>

class CHostMachine;
class CSongSession;
class QSlider;
class QWidget;

class DialogStudio {
public:
    explicit DialogStudio(std::string settingsText = {});
    ~DialogStudio();

    bool started = false;
    TestStudio studio;

    CSongSession& Session();
    CHostMachine* Master();
    // A machine of the named type, made through the session's edit.
    CHostMachine* Add(const std::string& typeName, const std::string& name);
    // One run of the main window's timer: the session's pump.
    void Pump();
};

// Presses the slider's handle, drags it to the position and lets go.
void DragSlider(QSlider* slider, int position);
// Waits (running the event loop) until done(), at most 10 s.
bool WaitFor(const std::function<bool()>& done);
// Waits as WaitFor does for what comes through the JACK server, at most
// 30 s: a loaded server may be slow to connect ports and run its cycles.
bool WaitForJack(const std::function<bool()>& done);
// A JACK server answers (or the test is skipped, unless QUOM_JACK_RUNNING
// says one must).
bool JackAnswers();

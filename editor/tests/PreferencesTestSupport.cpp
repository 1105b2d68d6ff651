/*
 * Helpers for the preferences tests. The free functions build the studio's driver settings and
 * drive Qt widgets with real key and mouse events. The PreferencesTest fixture wraps a
 * DialogStudio: SetUp installs a fake MIDI port maker, and TearDown closes any dialog still open
 * and deletes the capture file. The Wait helpers poll until a condition holds and return whether
 * it did.
 */
#include "PreferencesTestSupport.h"

#include "core/SessionTestSupport.h"

#include "core/prefs/MidiOutChoice.h"
#include "core/session/SongSession.h"
#include "ui/CommandIds.h"
#include "ui/MainFrame.h"
#include "ui/prefs/PreferencesDialog.h"

#include <driverhost/AudioDriverHost.h>
#include <song/Song.h>

#include <platform/FakeMidi.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <filesystem>
#include <unistd.h>

std::string Pid() { return std::to_string(getpid()); }

std::string CapturePath() { return testing::TempDir() + "quom-prefs-capture-" + Pid() + ".raw"; }

std::string StudioSettings()
{
    // The process id in both the capture file and the JACK client name keeps test processes that
    // run at once apart.
    return "[Silent]\nSampleRate=22050\n"
           "[ALSA]\nDevice=quom_capture:FILE=" +
           CapturePath() + "\nSampleRate=32000\nPeriodFrames=256\nBufferFrames=1024\n" +
           "[JACK]\nClientName=quom-prefs-" + Pid() + "\nConnectPorts=0\n";
}

bool NeedJack()
{
    if (JackAnswers())
        return true;
    // With no server the caller skips the test; the variable turns that skip into a failure.
    if (std::getenv("QUOM_JACK_RUNNING"))
        ADD_FAILURE() << "QUOM_JACK_RUNNING is set but no JACK server answers";
    return false;
}

void ChooseWithKeys(QComboBox* box, int index)
{
    box->setFocus();
    // Home comes first, so the result does not depend on the current entry: index 2 goes to entry
    // 0, then two Downs reach entry 2.
    QTest::keyClick(box, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(box, Qt::Key_Down);
}

int EntryOf(QComboBox* box, const std::string& text)
{
    return box->findText(QString::fromStdString(text), Qt::MatchContains);
}

void ShowTab(CPreferences* dialog, int index)
{
    QTabBar* bar = dialog->Tabs()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

void TypeInto(QWidget* field, const QString& text)
{
    field->setFocus();
    // Ctrl+A selects the old text, so the typed text replaces it instead of being added to it.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
}

PreferencesTest::PreferencesTest(std::string settings) : s(std::move(settings)) {}

void PreferencesTest::SetUp()
{
    ASSERT_TRUE(s.started);
    // No test reaches the system's MIDI outputs.
    Session().MidiOutChoice().SetPortMaker([this] {
        // Each port is built with outputNames and recorded in outputs, so tests can inspect it;
        // the returned unique_ptr owns it.
        auto port = std::make_unique<platform::FakeMidiOut>(outputNames);
        outputs.push_back(port.get());
        return port;
    });
}

void PreferencesTest::TearDown()
{
    // A test that failed midway can leave the dialog open; waiting until the QPointer is null
    // makes sure it is destroyed before the next test.
    if (QPointer<CPreferences> open = App().Preferences()) {
        open->reject();
        WaitFor([&] { return open.isNull(); });
    }
    std::filesystem::remove(CapturePath());
}

CQuomApp& PreferencesTest::App() { return *s.studio.app; }

CSongSession& PreferencesTest::Session() { return s.Session(); }

CPreferences* PreferencesTest::Open()
{
    App().MainFrame()->Action(cmd::ViewPreferences)->trigger();
    CPreferences* dialog = App().Preferences();
    // The result may be null, so callers must check it.
    EXPECT_TRUE(dialog && dialog->isVisible());
    return dialog;
}

bool PreferencesTest::PressOk(CPreferences* dialog)
{
    QPointer<CPreferences> open = dialog;
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
    return WaitFor([&] { return open.isNull(); });
}

int PreferencesTest::DriverIndex(const std::string& name)
{
    const auto& drivers = Session().Drivers()->Drivers();
    for (size_t i = 0; i < drivers.size(); ++i)
        if (drivers[i].name == name)
            return static_cast<int>(i);
    ADD_FAILURE() << "no driver " << name;
    return -1;
}

CHostMachine* PreferencesTest::PlayingProbe()
{
    CHostMachine* probe = s.Add("Test Probe", "P");
    EXPECT_TRUE(probe && Session().Machines().Connect(probe, s.Master(), 16384));
    return probe;
}

bool PreferencesTest::RateAtTick(int rate)
{
    return WaitFor([&] { return ProbeOf("Test Probe").rate == rate; });
}

bool PreferencesTest::SongMoves()
{
    unsigned start = Session().Song().tickCounter;
    // More than two ticks past the start: from tick 10 it waits for 13.
    return WaitFor([&] { return Session().Song().tickCounter > start + 2; });
}

bool PreferencesTest::NoLockTimeout()
{
    // Pumping first delivers messages still queued from other threads before the list is scanned.
    s.Pump();
    QApplication::processEvents();
    for (const std::string& text : s.studio.prompts.messages)
        if (text.find("timeout") != std::string::npos) {
            ADD_FAILURE() << text;
            return false;
        }
    return true;
}

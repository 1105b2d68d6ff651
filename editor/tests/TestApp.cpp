/*
 * Gives the tests one process-wide QApplication, the build's program folder, screenshot paths, and
 * a studio wired to scripted prompts, in-memory settings and a fake MIDI input unless the test
 * supplies one. The TestStudio constructor first makes sure the QApplication exists, then hands
 * its setup to CQuomApp. Start runs that app's InitInstance, and RunUntil pumps events while
 * polling a condition.
 */
#include "TestApp.h"

#include <platform/FakeMidi.h>
#include <platform/Settings.h>

#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <cstdlib>

// Only the title is recorded; the dialog is neither shown nor run.
void CScriptedPrompts::RunModal(QDialog& dialog) { modalDialogs.push_back(dialog.windowTitle().toStdString()); }

QApplication& TestQtApplication()
{
    // Static, because QApplication requires argc and argv to stay valid for its whole lifetime.
    static int argc = 1;
    static char name[] = "quom-test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's own objects must not outlive it at exit.
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

std::string TestProgramDirectory()
{
    const char* bin = std::getenv("QUOM_TEST_BIN");
    // An unset variable gives an empty string.
    return bin ? bin : "";
}

QString ScreenshotPath(const QString& name)
{
    QString folder = qEnvironmentVariable("QUOM_SCREENSHOT_DIR");
    if (folder.isEmpty())
        folder = QDir::tempPath() + "/quom-screenshots";
    QDir().mkpath(folder);
    return folder + "/" + name;
}

TestStudio::TestStudio(std::string settingsText, std::string programDirectory, std::unique_ptr<platform::MidiIn> midiIn,
                       MachineViewAnswers machineAnswers)
{
    TestQtApplication();
    QuomAppSetup setup;
    setup.programDirectory = std::move(programDirectory);
    setup.settings =
        std::make_unique<platform::Settings>(std::make_unique<platform::MemorySettingsStorage>(std::move(settingsText)));
    setup.midiIn = midiIn ? std::move(midiIn) : std::make_unique<platform::FakeMidiIn>();
    // Only StudioDialogs leaves out the script, so the studio's own dialogs answer; Scripted and
    // Studio both use it.
    setup.prompts = machineAnswers == MachineViewAnswers::StudioDialogs ? nullptr : &prompts;
    setup.machinePrompts = machineAnswers == MachineViewAnswers::Scripted ? &machinePrompts : nullptr;
    setup.openPage = [this](const std::string& path) {
        pagesOpened.push_back(path);
        // The page is recorded whether or not it opens.
        return desktopOpensPages ? OpenPageInBrowser(path) : browserWorks;
    };
    app = std::make_unique<CQuomApp>(std::move(setup));
}

bool TestStudio::Start(const QStringList& arguments) { return app->InitInstance(arguments); }

bool TestStudio::RunUntil(const std::function<bool()>& done, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds)
            return false;
        // Takes at most 20 ms of events, then sleeps 5 ms, so the deadline is only checked between
        // turns.
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

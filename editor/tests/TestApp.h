// The studio started under Qt's offscreen platform with settings in memory,
// the build's own drivers and machines, and a script for the questions.
#pragma once

#include "app/QuomApp.h"
#include "core/ScriptedMachinePrompts.h"

#include <QApplication>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CScriptedPrompts final : public IAppPrompts {
public:
    void Message(const std::string& text, const std::string& caption) override
    {
        messages.push_back(text);
        captions.push_back(caption);
    }
    SaveAnswer AskSave(const std::string& title) override
    {
        saveQuestions.push_back(title);
        if (saveAnswers.empty())
            return SaveAnswer::Cancel;
        SaveAnswer answer = saveAnswers.front();
        saveAnswers.pop_front();
        return answer;
    }
    bool AskYesNo(const std::string& text, const std::string& caption) override
    {
        questions.push_back(caption + ": " + text);
        if (yesNoAnswers.empty())
            return false;
        bool answer = yesNoAnswers.front();
        yesNoAnswers.pop_front();
        return answer;
    }
    std::string OpenSongName(const std::string& folder) override
    {
        songFolders.push_back(folder);
        return openName;
    }
    std::string SaveSongName(const std::string& proposed) override
    {
        songFolders.push_back(proposed);
        return saveName;
    }
    std::string OpenFileName(const std::string& title, const std::string&) override
    {
        fileDialogs.push_back(title);
        return fileName;
    }
    std::string PickFolder(const std::string& title) override
    {
        folderDialogs.push_back(title);
        return folderName;
    }
    std::string SaveFileName(const std::string& title, const std::string&) override
    {
        fileDialogs.push_back(title);
        return saveFileName;
    }
    std::optional<std::string> AskName(const std::string& title, const std::string& current) override
    {
        nameQuestions.push_back(title + ": " + current);
        return nameAnswer;
    }
    std::string SaveFileName(const std::string& title, const std::string& filter, const std::string&) override
    {
        fileDialogs.push_back(title);
        saveFilters.push_back(filter);
        return saveFileName;
    }
    // Modal dialogs are never run: a test shows and drives one itself.
    void RunModal(QDialog& dialog) override;

    std::vector<std::string> messages;
    std::vector<std::string> captions;
    std::vector<std::string> saveQuestions;
    std::deque<SaveAnswer> saveAnswers;
    // "caption: text" of each yes-or-no question; unanswered ones get No.
    std::vector<std::string> questions;
    std::deque<bool> yesNoAnswers;
    std::string openName;
    std::string saveName;
    // Where each Open dialog started, and the path each Save As proposed.
    std::vector<std::string> songFolders;
    std::vector<std::string> fileDialogs;
    std::string fileName;
    std::vector<std::string> folderDialogs;
    std::string folderName;
    std::string saveFileName;
    std::vector<std::string> nameQuestions;
    std::optional<std::string> nameAnswer;
    std::vector<std::string> saveFilters;
    // The window titles of the modal dialogs asked for.
    std::vector<std::string> modalDialogs;
};

QApplication& TestQtApplication();
// Gear/ and WaveOutput/ of the build.
std::string TestProgramDirectory();
// Where a test's screenshot of that name goes: the folder QUOM_SCREENSHOT_DIR
// names (the build folder under ctest), else the temp folder; never the
// folder the test was started from, which may be the source tree.
QString ScreenshotPath(const QString& name);

// Who answers the machine window's questions: the test's script, or the
// studio's own dialogs; with StudioDialogs the studio's own dialogs answer
// the user's questions too (message boxes, file dialogs).
enum class MachineViewAnswers { Scripted, Studio, StudioDialogs };

struct TestStudio {
    CScriptedPrompts prompts;
    CScriptedMachinePrompts machinePrompts;
    std::vector<std::string> pagesOpened;
    bool browserWorks = true;
    // The pages go to the desktop's browser, as in the installed studio
    // (browserWorks is then not asked).
    bool desktopOpensPages = false;
    std::unique_ptr<CQuomApp> app;

    // midiIn: the studio's MIDI input device; a fake one when null. A test
    // that needs a real MIDI system makes its device itself, so that other
    // tests open no client of the shared JACK server (libjack has been seen
    // to hang for good in closing one).
    explicit TestStudio(std::string settingsText = {}, std::string programDirectory = TestProgramDirectory(),
                        std::unique_ptr<platform::MidiIn> midiIn = nullptr,
                        MachineViewAnswers machineAnswers = MachineViewAnswers::Scripted);
    bool Start(const QStringList& arguments = {"quom"});
    // Runs the event loop until done() or the time is up (by default a bound
    // that a loaded machine keeps too).
    static bool RunUntil(const std::function<bool()>& done, int milliseconds = 20000);
};

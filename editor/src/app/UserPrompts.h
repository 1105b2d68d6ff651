// The prompts of the application object: the core's questions and
// messages, and a modal Qt dialog run to its end. The windows use message
// boxes and file dialogs; tests answer from a script.
#pragma once

#include "core/prompts/UserPrompts.h"

class QDialog;
class QWidget;

class IAppPrompts : public IUserPrompts {
public:
    // Runs a modal dialog (the tip of the day, the About box) until the user
    // closes it.
    virtual void RunModal(QDialog& dialog) = 0;
};

// Message boxes and file dialogs owned by the main window. A message under
// the caption "Warning" (a machine built for another interface version) or
// "Poo" (a paste that does not fit) shows the exclamation, any other the
// information sign.
class CWidgetPrompts final : public IAppPrompts {
public:
    void SetOwner(QWidget* window) { owner = window; }
    void Message(const std::string& text, const std::string& caption) override;
    SaveAnswer AskSave(const std::string& title) override;
    bool AskYesNo(const std::string& text, const std::string& caption) override;
    std::string OpenSongName(const std::string& folder) override;
    std::string SaveSongName(const std::string& proposed) override;
    std::string OpenFileName(const std::string& title, const std::string& filter) override;
    std::string PickFolder(const std::string& title) override;
    std::string SaveFileName(const std::string& title, const std::string& filter) override;
    std::optional<std::string> AskName(const std::string& title, const std::string& current) override;
    std::string SaveFileName(const std::string& title, const std::string& filter, const std::string& suffix) override;
    void RunModal(QDialog& dialog) override;

private:
    QWidget* owner = nullptr;
};

// The song file filters; Qt reads patterns between the parentheses, so
// they are separated by blanks.
inline constexpr const char* SongFileFilter =
    "All songs (*.qsn *.qsx);;Songs with waves (*.qsx);;Songs without waves (*.qsn)";

// What the program asks and tells the user. The windows use message boxes
// and file dialogs; tests answer from a script.
#pragma once

#include <optional>
#include <string>

class QDialog;
class QWidget;

enum class SaveAnswer { Yes, No, Cancel };

class IUserPrompts {
public:
    virtual ~IUserPrompts() = default;
    virtual void Message(const std::string& text, const std::string& caption) = 0;
    // "Save changes to <title>?" with Yes, No and Cancel.
    virtual SaveAnswer AskSave(const std::string& title) = 0;
    // A question with Yes and No under a caption, No preselected; true on Yes.
    virtual bool AskYesNo(const std::string& text, const std::string& caption) = 0;
    // A song file to open, the dialog starting in folder; or to save into,
    // proposed as the full path. Empty when cancelled.
    virtual std::string OpenSongName(const std::string& folder) = 0;
    virtual std::string SaveSongName(const std::string& proposed) = 0;
    // Any file to open, for a machine's own command; empty when cancelled.
    virtual std::string OpenFileName(const std::string& title, const std::string& filter) = 0;
    // A folder (its full path), asked for under title; empty when cancelled.
    virtual std::string PickFolder(const std::string& title) = 0;
    // A file to write, for a window's export; empty when cancelled.
    virtual std::string SaveFileName(const std::string& title, const std::string& filter) = 0;
    // The Rename dialog with the current name: the name as edited, or
    // nothing when cancelled.
    virtual std::optional<std::string> AskName(const std::string& title, const std::string& current) = 0;
    // A file to write, asking before one is replaced; a name without an
    // extension gets suffix. Empty when cancelled.
    virtual std::string SaveFileName(const std::string& title, const std::string& filter,
                                     const std::string& suffix) = 0;
    // Runs a modal dialog (the tip of the day, the About box) until the user
    // closes it.
    virtual void RunModal(QDialog& dialog) = 0;
};

// Message boxes and file dialogs owned by the main window. A message under
// the caption "Warning" (a machine built for another interface version) or
// "Poo" (a paste that does not fit) shows the exclamation, any other the
// information sign.
class CWidgetPrompts final : public IUserPrompts {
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

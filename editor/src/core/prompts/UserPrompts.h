// What the program asks and tells the user, as the core and the windows
// need it. The Qt side answers with message boxes and file dialogs (see
// app/UserPrompts.h); tests answer from a script. User-interface thread only.
#pragma once

#include <optional>
#include <string>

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
};

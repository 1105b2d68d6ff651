// The info window's view: a plain text editor for the song's notes, saved
// with the song. What the user types goes to the song through the session's
// info text edit at once; what the song's text becomes (File New, File
// Open, another view's edit) comes back through the change stream. A
// character that the song file cannot hold (beyond Latin-1) is shown as
// '?', as it will be saved. It takes Cut, Copy, Paste and Undo (also the
// main window's Alt+Backspace) while its window is active. User-interface
// thread only.
#pragma once

#include "core/commands/CommandRouter.h"

#include <QPlainTextEdit>

#include <string>

class CSongSession;
struct SongChange;

class CInfoTextView : public QPlainTextEdit, public ICommandTarget {
public:
    explicit CInfoTextView(CSongSession& session, QWidget* parent = nullptr);
    ~CInfoTextView() override;

    bool OnCommand(int id) override;
    bool UpdateCommand(int id, CommandState& state) override;

private:
    void OnChange(const SongChange& change);
    void ShowSongText();
    void OnEdited();
    // The document's text as the editor holds it, in UTF-8.
    std::string EditorText() const;

    CSongSession& session;
    int subscription = 0;
    bool applying = false;
};

/*
 * Keeps a plain text editor and the song's info text in step both ways. The constructor subscribes
 * to the change stream and shows the song's text. Each user edit is read back as UTF-8, converted
 * to the song's stored form, checked against the size limit and written through the session's info
 * text edits. The applying flag, set only around that write, lets OnChange skip the echo of the
 * view's own edit. Text set by the view itself is put in under a QSignalBlocker, so it never comes
 * back through OnEdited.
 */
#include "ui/info/InfoTextView.h"

#include "core/edits/InfoTextEdits.h"
#include "core/info/InfoTextCodec.h"
#include "core/session/SongSession.h"
#include "ui/CommandIds.h"

#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

CInfoTextView::CInfoTextView(CSongSession& songSession, QWidget* parent) : QPlainTextEdit(parent), session(songSession)
{
    setObjectName("Info");
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // textChanged fires for changes made in code too; only the signal-blocked paths keep those
    // from reaching OnEdited.
    connect(this, &QPlainTextEdit::textChanged, this, [this] { OnEdited(); });
    // The id is kept for the destructor's Unsubscribe; the lambda captures this, so the
    // subscription must end before the view does.
    subscription = session.Changes().Subscribe([this](const SongChange& change) { OnChange(change); });
    ShowSongText();
}

CInfoTextView::~CInfoTextView() { session.Changes().Unsubscribe(subscription); }

void CInfoTextView::OnChange(const SongChange& change)
{
    switch (change.kind) {
    case ChangeKind::SongCleared:
    case ChangeKind::SongLoaded:
    // Each of these replaces the song's whole text, so the editor reloads without any check.
    case ChangeKind::Resync:
        ShowSongText();
        break;
    case ChangeKind::InfoTextChanged:
        // Our own edit needs no echo.
        if (!applying)
            ShowSongText();
        break;
    default:
        break;
    }
}

void CInfoTextView::ShowSongText()
{
    // With no song the editor keeps whatever it already shows.
    if (!session.HasSong())
        return;
    // Blocked so that loading the song's text is not written back as an edit.
    QSignalBlocker quiet(this);
    setPlainText(QString::fromStdString(InfoTextToUtf8(session.InfoText().Text())));
}

std::string CInfoTextView::EditorText() const
{
    // The raw text keeps non-breaking spaces, which Latin-1 has.
    QString text = document()->toRawText();
    // The raw text separates blocks with U+2029 and may hold U+2028; both become '\n', the line
    // break the song text stores.
    text.replace(QChar::ParagraphSeparator, '\n');
    text.replace(QChar::LineSeparator, '\n');
    return text.toStdString();
}

void CInfoTextView::OnEdited()
{
    if (!session.HasSong())
        return;
    const std::string text = EditorText();
    // What Latin-1 lacks is '?' in the song's form already.
    const std::string stored = InfoTextFromUtf8(text);
    // The limit is checked on the converted form, the bytes the song would hold, so a character
    // outside Latin-1 counts as its single '?'.
    if (stored.size() > CInfoTextEdits::MaxBytes) {
        // Too long for the song: the edit is taken back. Undo takes back
        // what the document grouped with it (typing merges), so where the
        // view still differs from the song it shows the song's text.
        QSignalBlocker quiet(this);
        // Undone with signals blocked, so the undo's own textChanged does not re-enter here.
        undo();
        if (InfoTextFromUtf8(EditorText()) != session.InfoText().Text())
            ShowSongText();
        return;
    }
    if (!FitsLatin1(text)) {
        // Shown as it will be saved.
        QSignalBlocker quiet(this);
        QTextCursor cursor(document());
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            const QString line = block.text();
            // Each line is walked from its end, so replacing a two-unit surrogate pair with one
            // '?' never shifts a position still to be visited. Example: "a" followed by a pair at
            // 1 and 2: i = 2 is a low surrogate, start = 1, units 1..2 become '?', and 'a' is
            // kept.
            for (int i = static_cast<int>(line.size()) - 1; i >= 0; --i) {
                int start = i;
                // A surrogate pair is one character, so it becomes one '?', the same single byte
                // the stored form holds.
                if (line[i].isLowSurrogate() && i > 0 && line[i - 1].isHighSurrogate())
                    start = i - 1;
                else if (line[i].unicode() <= 0xFF)
                    continue;
                cursor.setPosition(block.position() + start);
                cursor.setPosition(block.position() + i + 1, QTextCursor::KeepAnchor);
                cursor.insertText("?");
                // Skips the high surrogate just replaced.
                i = start;
            }
        }
    }
    // The stored form goes to the song even after the '?' rewrite, which ran with signals blocked
    // and so raised no second edit.
    applying = true;
    session.InfoText().SetText(stored);
    applying = false;
}

// Handles the four edit commands on the editor itself; any other id returns false, left unhandled
// here.
bool CInfoTextView::OnCommand(int id)
{
    switch (id) {
    case cmd::EditCut:
        cut();
        return true;
    case cmd::EditCopy:
        copy();
        return true;
    case cmd::EditPaste:
        paste();
        return true;
    case cmd::EditUndo:
        undo();
        return true;
    default:
        return false;
    }
}

bool CInfoTextView::UpdateCommand(int id, CommandState& state)
{
    switch (id) {
    case cmd::EditCut:
    case cmd::EditCopy:
        state.enabled = textCursor().hasSelection();
        return true;
    case cmd::EditPaste:
        state.enabled = canPaste();
        return true;
    case cmd::EditUndo:
        // Follows the document's own undo history, the same one undo() steps back through.
        state.enabled = document()->isUndoAvailable();
        return true;
    default:
        return false;
    }
}

/*
 * Reads and replaces the song's info text in place, publishing InfoTextChanged only when the text
 * really changes.
 */
#include "core/edits/InfoTextEdits.h"

#include "core/session/ChangeStream.h"

#include <song/Song.h>

const std::string& CInfoTextEdits::Text() const { return song.infoText; }

bool CInfoTextEdits::SetText(const std::string& text)
{
    if (text.size() > MaxBytes)
        return false;
    // Unchanged text succeeds without publishing, so views are not told about a change that did
    // not happen.
    if (text == song.infoText)
        return true;
    song.infoText = text;
    changes.Publish(SongChange{ChangeKind::InfoTextChanged});
    return true;
}

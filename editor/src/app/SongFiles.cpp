/*
 * Passes the song file code's messages, wave lookups and progress steps to the view's callbacks.
 * Any unset callback is skipped, and FindWaveFile then answers empty. The override cursor is set
 * here directly.
 */
#include "app/SongFiles.h"

#include <QApplication>
#include <QCursor>

void CEditorSongFileUi::ShowMessage(const std::string& text)
{
    if (view.message)
        view.message(text);
}

std::string CEditorSongFileUi::FindWaveFile(const std::string& fileName)
{
    return view.findWave ? view.findWave(fileName) : std::string();
}

void CEditorSongFileUi::SetWaitCursor(bool on)
{
    // The waiting flag keeps setOverrideCursor and restoreOverrideCursor paired. Qt stacks
    // override cursors, so a repeated true would otherwise need two restores, and the destructor's
    // false undoes a cursor still set.
    if (on == waiting)
        return;
    waiting = on;
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void CEditorSongFileUi::OpenProgress(const std::string& caption)
{
    if (view.openProgress)
        view.openProgress(caption);
}

void CEditorSongFileUi::SetProgressText(const std::string& text)
{
    if (view.progress)
        view.progress(text);
}

void CEditorSongFileUi::CloseProgress()
{
    if (view.closeProgress)
        view.closeProgress();
}

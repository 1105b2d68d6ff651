#include "app/SongFiles.h"

#include <QApplication>
#include <QCursor>

void CEditorSongFileUi::ShowMessage(const std::string& text)
{
    if (view.message)
        view.message(text);
}

void CEditorSongFileUi::SetWaitCursor(bool on)
{
    if (on == waiting)
        return;
    waiting = on;
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void CEditorSongFileUi::SetProgressText(const std::string& text)
{
    if (view.progress)
        view.progress(text);
}

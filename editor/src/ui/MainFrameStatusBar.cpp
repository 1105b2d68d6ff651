// The main window's status bar: the prompt of the command under the
// pointer, progress texts, the resting text (the Silent driver's line while
// a song plays there) and the key lock panes.
#include "ui/MainFrame.h"

#include "core/prefs/SilentDriverNotice.h"
#include "core/session/SongSession.h"

#include <song/Song.h>

#include <QLabel>
#include <QStatusBar>
#include <QStatusTipEvent>

namespace {

const char* const IdleText = "Ready to rok";

}  // namespace

void CMainFrame::ShowStatus(const std::string& text)
{
    statusBar()->showMessage(text.empty() ? RestingText() : QString::fromStdString(text));
}

QString CMainFrame::RestingText() const
{
    // The Silent driver's line stays while the song it was told for plays
    // there; a tip under the pointer goes over it for a while.
    if (silentNotice && session.HasSong() && session.Song().IsPlaying() && PlaysOnSilentDriver(session.Drivers()))
        return SilentDriverPlayText;
    return IdleText;
}

void CMainFrame::ShowSilentNotice(bool show)
{
    silentNotice = show;
    QStatusBar* status = statusBar();
    if (show)
        status->showMessage(SilentDriverPlayText);
    else if (status->currentMessage() == SilentDriverPlayText)
        status->showMessage(IdleText);
}

bool CMainFrame::event(QEvent* event)
{
    // A command's prompt while the pointer is on its item or button; the
    // resting text again when it leaves.
    if (event->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        statusBar()->showMessage(tip.isEmpty() ? RestingText() : tip);
        return true;
    }
    return QMainWindow::event(event);
}

void CMainFrame::BuildKeyLockPanes()
{
    const char* texts[] = {"CAP", "NUM", "SCRL"};
    for (size_t i = 0; i < keyLockPanes.size(); ++i) {
        auto* pane = new QLabel(texts[i], statusBar());
        pane->setObjectName(texts[i]);
        pane->setAlignment(Qt::AlignCenter);
        pane->setFrameShape(QFrame::Panel);
        pane->setFrameShadow(QFrame::Sunken);
        // Room for the lit text, so the bar does not move when a lock changes.
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance("SCRL") + 8);
        statusBar()->addPermanentWidget(pane);
        keyLockPanes[i] = pane;
    }
    ShowKeyLocks();
}

void CMainFrame::ShowKeyLocks()
{
    // Never lit where the desktop does not let a program read the locks.
    const KeyLocks locks = keyLocks.Read();
    const bool lit[] = {locks.caps, locks.num, locks.scroll};
    for (size_t i = 0; i < keyLockPanes.size(); ++i)
        keyLockPanes[i]->setEnabled(lit[i]);
}

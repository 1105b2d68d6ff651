// The "Opening song" window: which part of a song file is being read. It
// is made and shown before the load begins (WaitUntilShown runs the event
// loop while the song is still whole); during the load it is painted at
// once on each text without running the event loop, so nothing else (the
// 50 ms timer, say) meets a song that is half read.
#pragma once

#include <QDialog>

class QLabel;

class COpeningSongDlg : public QDialog {
    // Its own meta-object, so that findChildren and qobject_cast tell it
    // from other dialogs.
    Q_OBJECT

public:
    // Shown at once with the caption ("Opening <song>").
    COpeningSongDlg(const QString& caption, QWidget* parent = nullptr);
    // Until the window is on the screen (a short bound): only before a load.
    void WaitUntilShown();
    void SetText(const QString& text);
    QString Text() const;

private:
    QLabel* text;
};

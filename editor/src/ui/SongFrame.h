// A song window inside the main frame: one of the five views of the song.
// Closing it only minimises it, so the song keeps all five.
#pragma once

#include <QMdiSubWindow>

class CSongFrame : public QMdiSubWindow {
public:
    CSongFrame(const QString& title, QWidget* view, QWidget* parent = nullptr);

protected:
    void closeEvent(QCloseEvent* event) override;
};

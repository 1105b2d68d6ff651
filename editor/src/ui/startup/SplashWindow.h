// The splash window: the studio's picture with the current start-up step,
// shown while the program comes up (start-up shows it once), until start-up
// ends, 30 seconds pass or a key or mouse button is pressed (that press is
// eaten). User-interface thread only.
#pragma once

#include <QPixmap>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

class CSplashWindow : public QWidget {
public:
    static constexpr int TimeoutMs = 30000;

    // Once, at start-up: whether a splash is wanted.
    static void EnableSplash(bool enable);
    // Shows the splash over owner (the main window, not shown yet); nothing
    // unless enabled or while one is shown.
    static void ShowSplash(QWidget* owner);
    // The step shown; nothing (not even kept) without a splash.
    static void SetStatus(const QString& text);
    // Hears of every step the splash shows (tests follow start-up with it).
    static void WatchStatus(std::function<void(const QString& text)> watcher);
    static void HideSplash();
    // The splash while it is shown.
    static CSplashWindow* Current();

    const QString& Status() const { return status; }
    // The picture, 515 x 158 pixels.
    static QPixmap Picture();

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit CSplashWindow(QWidget* owner);
    ~CSplashWindow() override;

    QWidget* owner;
    QPixmap picture;
    QString status = "Initializing...";
    QTimer timeout;
};

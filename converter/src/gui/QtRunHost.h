// Joins a run on its own thread to the dialog's thread: the run's log goes
// into a queue that the dialog's thread draws every 30 ms, and its message
// box is shown on the dialog's thread while the run waits for it.
#pragma once

#include "core/Worker.h"
#include "gui/DialogPorts.h"
#include "gui/LogWindow.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <atomic>
#include <mutex>
#include <vector>

namespace m2quom {


class QtRunHost : public QObject, public RunHost, private LogSink {
    Q_OBJECT
public:
    QtRunHost(QWidget* owner, DialogPorts* ports);
    ~QtRunHost() override;

    // Where the next run's log window goes.
    void setWindowGeometry(QRect geometry) { geometry_ = geometry; }
    // The dialog goes away: a waiting run waits no longer.
    void shutDown() { closing_.store(true); }

    LogWindow* logWindow() const { return window_; }
    // Draws what the run logged so far (the timer does so too).
    void flush();

    LogSink* openLogWindow(const std::string& title) override;
    void showMessage(const std::string& title, const std::string& text) override;
    void runEnded() override;

private:
    void newLine() override;
    void text(std::string_view text) override;
    void dot() override;

    enum class Kind { Open, Line, Text, Close };
    struct Event {
        Kind kind;
        QString text;
    };
    void push(Kind kind, QString text = {});

    QWidget* owner_;
    DialogPorts* ports_;
    QRect geometry_{10, 10, 500, 400};
    QTimer timer_;
    std::mutex mutex_;
    std::vector<Event> events_;
    std::atomic<bool> closing_{false};
    QPointer<LogWindow> window_;
};

} // namespace m2quom

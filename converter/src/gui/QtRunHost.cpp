/*
 * Carries a run's log and message boxes from the run's thread onto the dialog's thread. The run's
 * log calls only append events to a queue under the mutex. A 30 ms timer on the dialog's thread
 * calls flush, which takes the whole queue and replays it, opening or deleting the LogWindow and
 * gathering text into one append per stretch. showMessage queues a call that shows the box and
 * fulfils a promise, while the run's thread polls for it until shutDown sets closing_.
 */
#include "gui/QtRunHost.h"

#include "gui/LogWindow.h"

#include <QMetaObject>
#include <chrono>
#include <future>

namespace m2quom {

QtRunHost::QtRunHost(QWidget* owner, DialogPorts* ports) : owner_(owner), ports_(ports) {
    timer_.setInterval(30);
    connect(&timer_, &QTimer::timeout, this, &QtRunHost::flush);
    timer_.start();
}

// window_ is a QPointer, so it reads null once the window is gone, and deleting null does nothing.
QtRunHost::~QtRunHost() { delete window_.data(); }

void QtRunHost::push(Kind kind, QString text) {
    std::lock_guard lock(mutex_);
    events_.push_back({kind, std::move(text)});
}

LogSink* QtRunHost::openLogWindow(const std::string& title) {
    push(Kind::Open, QString::fromStdString(title));
    // The host itself is the sink, so every log call lands in the same queue as the window's
    // opening.
    return this;
}

void QtRunHost::newLine() { push(Kind::Line); }

void QtRunHost::text(std::string_view text) {
    // A line break inside a message is not a new line of the log.
    QString t = QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
    t.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    push(Kind::Text, std::move(t));
}

void QtRunHost::dot() { push(Kind::Text, QStringLiteral(".")); }

void QtRunHost::runEnded() { push(Kind::Close); }

void QtRunHost::flush() {
    std::vector<Event> events;
    {
        std::lock_guard lock(mutex_);
        // Swapping keeps the lock only briefly; drawing happens after it is released.
        events.swap(events_);
    }
    QString pending;
    auto drawPending = [&] {
        if (window_ && !pending.isEmpty())
            window_->appendText(pending);
        pending.clear();
    };
    for (Event& e : events) {
        switch (e.kind) {
        case Kind::Open:
            drawPending();
            // Pending text is drawn first, so it reaches the window it was logged for.
            delete window_.data();
            window_ = new LogWindow(e.text, geometry_, owner_);
            window_->show();
            break;
        case Kind::Line: pending += QLatin1Char('\n'); break;
        case Kind::Text: pending += e.text; break;
        case Kind::Close:
            drawPending();
            delete window_.data();
            break;
        }
    }
    drawPending();
}

void QtRunHost::showMessage(const std::string& title, const std::string& text) {
    // The promise is shared so it outlives an early return while the queued call still holds it.
    auto shown = std::make_shared<std::promise<void>>();
    std::future<void> done = shown->get_future();
    QMetaObject::invokeMethod(
        this,
        [this, shown, title = QString::fromStdString(title), text = QString::fromStdString(text)] {
            flush(); // the box comes after everything the run logged
            if (!closing_.load() && ports_->message)
                ports_->message(owner_, title, text);
            shown->set_value();
        },
        Qt::QueuedConnection);
    // The run waits in 50 ms steps, so a shutDown during the wait frees it within one step.
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
        if (closing_.load())
            return;
}

} // namespace m2quom

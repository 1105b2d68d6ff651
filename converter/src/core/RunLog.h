// The run's log: every text the converter reports goes through RunLog::printf
// to the log window of the current run (a LogSink), or nowhere when the run
// has no window.
#pragma once

#include <atomic>
#include <cstdarg>
#include <stdexcept>
#include <string>
#include <string_view>

namespace m2quom {

// Where the log draws: the log window of a run (or a text model in tests).
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void newLine() = 0;                   // start of the next line
    virtual void text(std::string_view text) = 0; // drawn at the current position
    virtual void dot() = 0;                       // one progress dot
};

// A failure that ends the run: thrown by fatal(), caught at the top of the
// worker (or of "Get generators"), which then closes its files and says so.
class RunFatal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Thrown at the next check once the user has asked the run to stop.
class RunCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "run cancelled"; }
};

// The flag a running conversion checks between steps; set by "Kill".
class CancelToken {
public:
    void cancel() { flag_.store(true, std::memory_order_relaxed); }
    void reset() { flag_.store(false, std::memory_order_relaxed); }
    bool cancelled() const { return flag_.load(std::memory_order_relaxed); }
    void check() const {
        if (cancelled()) [[unlikely]]
            throwCancelled();
    }

private:
    // Out of line, so that the check itself stays a load and a branch.
    [[noreturn]] static void throwCancelled();

    std::atomic<bool> flag_{false};
};

class RunLog {
public:
    explicit RunLog(LogSink* sink = nullptr, const CancelToken* cancel = nullptr)
        : sink_(sink), cancel_(cancel) {}

    void setSink(LogSink* sink) { sink_ = sink; }
    LogSink* sink() const { return sink_; }

    // Shown while on; while off, messages pass only while `force` counts down.
    int on = 1;
    // When not 0, lets this many more messages through whatever `on` says.
    int force = 0;
    // While not 0 nothing is shown, forced messages included, and nothing
    // counts toward a dot: the run goes over ground it has logged already.
    int quiet = 0;
    // While the log is off, every dotEvery-th quiet message draws a dot.
    int dotEvery = 0;
    int dotCount = 0;

    // Formats at most 255 characters. A format that begins with "\n" first
    // moves to a fresh line, one that ends with "\n" moves on after the text;
    // a line break inside the text is not interpreted. Answers the length of
    // the text formatted, -1 when the message was quiet.
    int printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Logs "Error: <text>" (forced, also through a quiet log, which it ends)
    // unless the text begins with a blank, and ends the run.
    [[noreturn]] void fatal(const std::string& text);
    // The same, with the system's reason for it (when there is one) forced
    // on the line after the error.
    [[noreturn]] void fatal(const std::string& text, const std::string& reason);

    // Whether the next text would start a line: nothing was drawn yet, or
    // the last message drawn ended with a line break.
    bool atLineStart() const { return atLineStart_; }

    // Start of a conversion: log on, nothing forced, no progress dots.
    void reset() {
        on = 1;
        force = 0;
        quiet = 0;
        dotEvery = 0;
        dotCount = 0;
    }

private:
    // Formats and draws a message that is shown; a quiet one never gets
    // here, so it costs no room for the text.
    int show(const char* format, va_list args);

    LogSink* sink_;
    const CancelToken* cancel_;
    bool atLineStart_ = true;
};

} // namespace m2quom

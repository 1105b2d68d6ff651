// A run of the converter on its own thread: it opens its log window, converts
// and/or merges, then says how it went in a message box and closes the window.
// At most one run at a time; a run is stopped by asking it to (Kill), and it
// then closes its files and removes its unfinished output, leaving the
// previous output as it was.
#pragma once

#include "core/ConversionSteps.h"
#include "core/RunContext.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace m2quom {

// What a run needs from the program around it. Called on the run's thread.
class RunHost {
public:
    virtual ~RunHost() = default;
    // Opens the run's log window and answers where its log draws.
    virtual LogSink* openLogWindow(const std::string& title) = 0;
    // Shows a message box owned by the dialog and waits until it is closed.
    virtual void showMessage(const std::string& title, const std::string& text) = 0;
    // The run is over: its log window goes away.
    virtual void runEnded() = 0;
};

enum class RunOutcome { Error, Converted, Merged, Transformed, ConvertedAndMerged, Cancelled };

constexpr const char* kMessageTitle = "m2QUOM Message";

// The text of the final box of a run, empty for a cancelled run.
const char* outcomeMessage(RunOutcome outcome);

// worker_thread: the body of a run of the given mode.
RunOutcome runWorker(RunContext& ctx, int mode, ConversionSteps& steps, RunHost& host);

class RunController {
public:
    enum class Start { Started, AlreadyRunning, CannotCreateThread };

    ~RunController();

    Start start(RunSettings settings, ConverterPaths paths, int mode, ConversionSteps& steps, RunHost& host);
    // Asks the running run to stop; false when no run is active.
    bool kill();
    bool running() const { return active_.load(); }
    // Waits for the run to end.
    void join();
    // The outcome of the last run that ended.
    RunOutcome lastOutcome() const { return lastOutcome_.load(); }

private:
    std::mutex mutex_;
    std::thread thread_;
    std::atomic<bool> active_{false};
    std::atomic<RunOutcome> lastOutcome_{RunOutcome::Error};
    CancelToken cancel_;
};

} // namespace m2quom

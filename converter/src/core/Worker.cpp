/*
 * Runs a conversion, a merge, or both, on a thread of its own. RunController starts at most one
 * thread at a time, and each thread gets a fresh RunContext. runWorker drives the steps through
 * runStep, which turns every failure except a cancel into the step's error line. The host supplies
 * the log window, shows the final box and is told when the run ends. A Kill sets the shared
 * CancelToken, and the run stops at the next check, such as the one in RunLog::printf.
 */
#include "core/Worker.h"

#include <cstdio>
#include <new>
#include <system_error>

namespace m2quom {

const char* outcomeMessage(RunOutcome outcome) {
    switch (outcome) {
    case RunOutcome::Error: return "Error occured!";
    case RunOutcome::Converted: return "Conversion finished!";
    case RunOutcome::Merged: return "Merging finished!";
    case RunOutcome::Transformed: return "Transformation finished!";
    case RunOutcome::ConvertedAndMerged: return "Conversion and merging finished!";
    case RunOutcome::Cancelled: return "";
    }
    return "";
}

namespace {

// Runs one step; a failure of any kind ends the step and is logged as the
// step's error line. Only a cancel request goes on up.
template <typename Step>
bool runStep(RunContext& ctx, const char* errorLine, Step&& step) {
    try {
        step();
        return true;
    } catch (const RunFatal&) {
    } catch (const std::bad_alloc&) {
        // A RunFatal has logged its own error already; only an allocation failure or another
        // exception still needs a line.
        std::fputs("Out of Memory\n", stderr);
    } catch (const RunCancelled&) {
        throw;
    } catch (const std::exception& e) {
        ctx.log.force = 1;
        ctx.log.printf("Error: %s\n", e.what());
    }
    // Forced, so the error line shows even when the step had turned the log off.
    ctx.log.force = 1;
    ctx.log.printf("%s", errorLine);
    return false;
}

} // namespace

RunOutcome runWorker(RunContext& ctx, int mode, ConversionSteps& steps, RunHost& host) {
    RunOutcome outcome = RunOutcome::Error;
    try {
        ctx.log.on = 1;
        bool secondInputRead = false;

        if (mode & kRunConvert) {
            ctx.log.setSink(host.openLogWindow("Conversion Log"));
            const bool ok = runStep(ctx, "\nError during conversion", [&] {
                steps.convertFile(ctx, ctx.settings.files.input, ctx.settings.files.output);
            });
            // Mode 0 skips the merge and makes the outcome Error.
            if (!ok)
                mode = 0;
        }
        if (mode == kRunConvertThenMerge) {
            // A conversion followed by a merge keeps one log window and frees the conversion's
            // catalogue and blocks before merging.
            ctx.log.printf("\nConversion terminated, now merging files:\n");
            ctx.freeAll();
        } else if (mode == kRunMerge) {
            ctx.log.setSink(host.openLogWindow("Merging Log"));
        }
        if (mode & kRunMerge) {
            const bool ok = runStep(ctx, "\nError during merging", [&] {
                ctx.log.force = 1;
                ctx.loadCatalog();
                const RunFiles& files = ctx.settings.files;
                const int with = ctx.options().use_convout;
                // use_convout 0 merges with input II, 1 with this conversion's output, and any
                // other value passes an empty name. mergeSongs answers whether a second input was
                // read, which picks Merged over Transformed.
                const std::string second = with == 0 ? files.mergeInputII : with == 1 ? files.output : std::string();
                secondInputRead = steps.mergeSongs(ctx, files.mergeInputI, second, files.transformOutput);
            });
            if (!ok)
                mode = 0;
        }
        ctx.freeAll();

        switch (mode) {
        case kRunConvert: outcome = RunOutcome::Converted; break;
        case kRunMerge: outcome = secondInputRead ? RunOutcome::Merged : RunOutcome::Transformed; break;
        case kRunConvertThenMerge: outcome = RunOutcome::ConvertedAndMerged; break;
        default: outcome = RunOutcome::Error; break;
        }
        // The sink is cleared before the box, so nothing draws into the window while the box
        // waits.
        ctx.log.setSink(nullptr);
        host.showMessage(kMessageTitle, outcomeMessage(outcome));
    } catch (const RunCancelled&) {
        // A stopped run shows no box; its files closed on the way out.
        outcome = RunOutcome::Cancelled;
    }
    // Reached after a cancel too, so runEnded follows every run.
    ctx.log.setSink(nullptr);
    host.runEnded();
    return outcome;
}

RunController::~RunController() {
    // Stops any running run and waits for it, so the thread never outlives the controller.
    cancel_.cancel();
    join();
}

RunController::Start RunController::start(RunSettings settings, ConverterPaths paths, int mode,
                                          ConversionSteps& steps, RunHost& host) {
    std::lock_guard lock(mutex_);
    // The thread clears active_ itself when runWorker returns, so a finished run's thread may
    // still need joining below.
    if (active_.load())
        return Start::AlreadyRunning;
    if (thread_.joinable())
        thread_.join(); // the last run has ended; collect its thread
    // Reset before the new thread starts, so a Kill of the previous run does not stop this one.
    cancel_.reset();
    active_.store(true);
    try {
        thread_ = std::thread([this, settings = std::move(settings), paths = std::move(paths), mode, &steps,
                               &host]() mutable {
            RunContext ctx(std::move(settings), std::move(paths), cancel_);
            lastOutcome_.store(runWorker(ctx, mode, steps, host));
            active_.store(false);
        });
    } catch (const std::system_error&) {
        // std::thread reports a thread it cannot create by throwing, and the run then counts as
        // never started.
        active_.store(false);
        return Start::CannotCreateThread;
    }
    return Start::Started;
}

bool RunController::kill() {
    if (!active_.load())
        return false;
    // This only sets the flag; the run stops at its next check.
    cancel_.cancel();
    return true;
}

void RunController::join() {
    // Joining under the mutex keeps start from replacing the thread while it is being joined.
    std::lock_guard lock(mutex_);
    if (thread_.joinable())
        thread_.join();
}

} // namespace m2quom

// The state of one run, made anew for each: a snapshot of the settings (the
// dialog may change its own copy meanwhile), the log, the catalogue, and the
// cancel flag. Everything the run allocates hangs off it and is freed when
// the run ends, however it ends.
#pragma once

#include "core/ConverterPaths.h"
#include "core/MachineCatalog.h"
#include "core/RunLog.h"
#include "core/RunMemory.h"
#include "core/RunSettings.h"

namespace m2quom {

struct RunContext {
    RunContext(RunSettings settings_, ConverterPaths paths_, const CancelToken& cancel_)
        : settings(std::move(settings_)), paths(std::move(paths_)), cancel(cancel_), log(nullptr, &cancel_) {}

    const RunSettings settings;
    const ConverterPaths paths;
    const CancelToken& cancel;
    RunLog log;
    MachineCatalog catalog;
    RunMemory memory;

    const ConverterOptions& options() const { return settings.options; }
    // machines_ini_load: false (empty catalogue) when there is no catalogue file.
    bool loadCatalog() { return catalog.load(paths.catalogFile(), log); }
    // reset_run_state: the start of each conversion.
    void resetRunState() { log.reset(); }
    // mem_free_all: after a step, whatever it took is gone.
    void freeAll() {
        catalog.clear();
        memory.freeAll(log, options().mem_reports);
    }
};

} // namespace m2quom

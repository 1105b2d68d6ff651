// The memory a run takes for the song it converts or merges, block by block:
// the input's bytes, the model's tables and pattern rows, each wave's data,
// the song written, and a merge's sections. Counted until the step that took
// them is over and everything is freed; with the memory reports on, the log
// then says how much that was. A block that cannot be had ends the run, with
// what was taken and what was asked for on standard error.
#pragma once

#include "core/RunLog.h"

#include <cstddef>
#include <new>

namespace m2quom {

class RunMemory {
public:
    // Makes a block of `bytes` through make() and counts it. When make()
    // runs out of memory, "Out of Memory(allocated <taken>, failed to
    // allocate <bytes>)" goes to standard error and the run ends with a
    // quiet fatal error (the step's own error line follows in the log).
    template <typename Make>
    void take(std::size_t bytes, RunLog& log, Make&& make) {
        try {
            make();
        } catch (const std::bad_alloc&) {
            outOfMemory(bytes, log);
        }
        count(bytes);
    }
    // Counts a block already made.
    void count(std::size_t bytes) {
        ++blocks_;
        bytes_ += bytes;
    }

    unsigned long long blocks() const { return blocks_; }
    unsigned long long bytes() const { return bytes_; }

    // mem_free_all, once a step's blocks are gone: with the memory reports
    // on, logs "Memory ok(chunks: <blocks>)" and "Freeing all allocated
    // memory (<bytes> bytes)"; then counting starts again from nothing.
    void freeAll(RunLog& log, bool reports);

private:
    [[noreturn]] void outOfMemory(std::size_t bytes, RunLog& log) const;

    unsigned long long blocks_ = 0;
    unsigned long long bytes_ = 0;
};

} // namespace m2quom

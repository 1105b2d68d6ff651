#include "core/RunMemory.h"

#include <cstdio>

namespace m2quom {

void RunMemory::freeAll(RunLog& log, bool reports) {
    if (reports) {
        // On a line of its own, also after a step's error line.
        log.printf(log.atLineStart() ? "Memory ok(chunks: %llu)\n" : "\nMemory ok(chunks: %llu)\n", blocks_);
        log.printf("Freeing all allocated memory (%llu bytes)\n", bytes_);
    }
    blocks_ = 0;
    bytes_ = 0;
}

void RunMemory::outOfMemory(std::size_t bytes, RunLog& log) const {
    std::fprintf(stderr, "Out of Memory(allocated %llu, failed to allocate %zu)\n", bytes_, bytes);
    // A text that begins with a blank: the log shows no "Error:" line.
    log.fatal(" out of memory");
}

} // namespace m2quom

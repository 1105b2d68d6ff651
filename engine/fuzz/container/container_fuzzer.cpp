// Opens any bytes as a song file container and reads every section it
// names, in pieces of varying size: no read may leave its section.
#include "song/SectionFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CSectionFile file;
    if (!file.OpenMemory(data, size))
        return 0;
    const char* known[] = {"MACH", "CONN", "WAVT", "PATT", "SEQU", "BLAH", "WAVE"};
    std::vector<uint8_t> buffer(4096);
    for (uint32_t i = 0; i < file.SectionCount() + 7; ++i) {
        const char* id = i < file.SectionCount() ? file.Entry(static_cast<int>(i)).id : known[i - file.SectionCount()];
        if (!file.BeginSection(id))
            continue;
        uint64_t total = 0;
        int piece = 1;
        for (;;) {
            const uint32_t left = file.SectionRemaining();
            const int got = file.Read(buffer.data(), piece);
            total += static_cast<uint64_t>(got);
            if (got < 0 || static_cast<uint32_t>(got) > left || file.SectionRemaining() != left - static_cast<uint32_t>(got))
                abort();
            if (got < piece)
                break;
            piece = piece * 3 % 4093 + 1;
        }
        // The whole section was read, and nothing more. The first entry with
        // this id is the one a reader gets.
        uint32_t expected = 0;
        for (uint32_t e = 0; e < file.SectionCount(); ++e)
            if (std::memcmp(file.Entry(static_cast<int>(e)).id, id, 4) == 0) {
                expected = file.Entry(static_cast<int>(e)).size;
                break;
            }
        if (total != expected)
            abort();
        file.EndSection();
    }
    return 0;
}

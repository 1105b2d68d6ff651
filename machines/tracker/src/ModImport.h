// Copies the samples of a MOD module into free waves of the song's wave table.
#pragma once

#include <quom/MachineInterface.h>

#include <cstddef>
#include <cstdint>

namespace tracker {

constexpr int ModSampleCount = 31;
constexpr size_t ModHeaderBytes = 1084;    // title, 31 sample headers, order table, format tag
constexpr size_t ModPatternBytes = 1024;   // four channels of 64 rows
// The most a module can hold: 256 patterns and 31 samples of 65535 words.
constexpr size_t ModMaxBytes = ModHeaderBytes + 256 * ModPatternBytes + ModSampleCount * 2 * 65535;

enum class ModImportStatus {
    Ok,
    NotAModule,   // too short for its header and patterns; no wave was made
    Truncated,    // the file ends inside the sample data; the waves got what there was
    NoFreeWave,   // the wave table is full; the waves made so far stay
    AllocFailed,  // the host could not make a wave; the waves made so far stay
};

struct ModImportResult {
    ModImportStatus status = ModImportStatus::NotAModule;
    int waves[ModSampleCount] = {};  // wave number each sample went to, 0 when none
    int waveCount = 0;
    size_t bytesUsed = 0;            // bytes of the file read or passed over
};

// Imports the samples of the module held in data: each sample longer than two
// words goes to the lowest free wave, named after the sample, with its loop.
// Samples are written under the song lock, after the wave exists.
ModImportResult ImportModSamples(const uint8_t* data, size_t size, CHostCallbacks& host);

}  // namespace tracker

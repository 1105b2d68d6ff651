// An XI instrument (the extended-instrument format of tracker programs) as
// one layer per sample.
//
//   0    20  "Extended Instrument:"
//   21   22  instrument name, ended by a 0 byte when shorter
//   296  2   i16 number of samples
//   298  40  per sample: u32 length in bytes, u32 loop start, u32 loop
//            length, u8 volume, i8 finetune, u8 type (bit 0 forward loop,
//            bit 4 16-bit), u8 panning, i8 relative note, 23 bytes skipped
//   then the samples' data in header order, delta-coded
//
// The note-to-sample map, envelopes, volumes and finetunes are not used.
#pragma once

#include "wavefile/BinaryReader.h"
#include "wavefile/StagedWave.h"

namespace xi {
constexpr int HeaderEnd = 298;
constexpr int SampleHeaderSize = 40;
// Layers get the root notes 0x41, 0x42, ... in sample order; more samples
// would give roots past the last note byte (0xFE).
constexpr int MaxSamples = 0xFE - 0x41 + 1;
}  // namespace xi

// Every count, length and offset is checked against the file before memory
// is taken for it; a short file is refused, never padded. Loop points are
// brought inside each sample; a 16-bit sample of odd byte length loses its
// last byte, and the next sample starts where the file says.
WaveReadStatus ReadXi(CBinaryReader& reader, CStagedWave& staged);

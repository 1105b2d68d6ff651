// Loading wave files into waves and into the wave table.
//
// A file is read and checked in full first, without the song lock; only
// then is a wave changed, through the wave's own operations, which take the
// lock for each change of layers or samples. Whatever fails, the wave and
// the slot stay as they were.
#pragma once

#include "wave/WaveTable.h"
#include "wavefile/StagedWave.h"

#include <string_view>

enum class WaveFileKind { Wav, Xi, Qvf, Other };

// By the extension, in any letter case: ".wav", ".xi", ".qvf".
WaveFileKind WaveFileKindOf(std::string_view path);

// Reads a wave file of a kind the table takes (.wav or .xi).
WaveReadStatus ReadWaveFile(const char* path, CStagedWave& staged);

// Puts what a file held into a wave.
// create: each layer is added in root-note order (a wave file's at
// rootNote, an instrument's samples at 0x41, 0x42, ...); the wave's volume
// becomes 1.0 and its flags 0, then the loop flag is set when an
// instrument sample loops forward.
// Otherwise the file refills the wave's layers in place (a wave file the
// first layer, an instrument every layer, and only when it has as many
// samples as the wave has layers); rates, root notes and loops are kept,
// loops cut to the new lengths.
// An instrument's name becomes the wave's name in both cases. The samples
// are moved out of staged.
bool ApplyStagedWave(CWave& wave, CStagedWave& staged, int rootNote, bool create);

// A wave file into a wave by its extension; .qvf and any other kind fail.
bool LoadWaveFile(CWave& wave, const char* path, int rootNote, bool create);
bool LoadWav(CWave& wave, const char* path, int rootNote, bool create);
bool LoadXI(CWave& wave, const char* path, bool create);
// The single-wave format is offered but cannot be read or written.
bool LoadQvf(CWave& wave, const char* path, int rootNote, bool create);
bool SaveQVF(const CWave& wave, const char* path);

// With a name: a new wave from the file (its layer at C-4) replaces the
// slot's wave and takes the name. Without (nullptr): the wave in the slot
// is refilled from the file. On success the wave's file name becomes path.
bool LoadWave(CWaveTable& table, int slot, const char* path, const char* name);

// A wave on the clipboard: the bytes of a RIFF WAVE file held in memory.
// The editor moves them through the system clipboard under the MIME type
// below; the engine only reads and makes the bytes.
#pragma once

#include "wave/WaveTable.h"

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr const char* ClipboardWaveMimeType = "audio/wav";
inline constexpr const char* ClipboardWaveName = "wave from clipboard";

// A 16-bit mono wave from clipboard bytes replaces the slot's wave: one
// layer at C-4 at the file's rate, looped over its whole length, volume
// 1.0, flags 0, named "wave from clipboard" (its file name too). Any other
// bytes or format change nothing and return false.
bool PasteClipboardWave(CWaveTable& table, int slot, const void* bytes, size_t size);

// A layer's samples as a RIFF WAVE file of 16-bit mono PCM at its rate;
// empty for a layer without samples or without memory.
std::vector<uint8_t> ClipboardWaveBytes(const CWaveLayer& layer);

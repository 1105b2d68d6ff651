// A RIFF WAVE file of 16-bit mono PCM as one layer of samples.
#pragma once

#include "wavefile/ByteSource.h"
#include "wavefile/StagedWave.h"

// The data chunk's samples (an odd last byte dropped) at the format's rate;
// a rate that is not a positive int becomes 44100. Anything but 16-bit mono
// PCM is refused before its data is read.
WaveReadStatus ReadWav(const CByteSource& source, CStagedWave& staged);

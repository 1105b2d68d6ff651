// Why a wave file could not be read, in words: the second line of the
// message that says a load failed.
#pragma once

#include "wavefile/StagedWave.h"

#include <string>
#include <string_view>

// Empty for Ok.
std::string_view WaveReadReason(WaveReadStatus status);
// text, and the reason on the line after it when there is one.
std::string WithWaveReadReason(std::string_view text, WaveReadStatus status);

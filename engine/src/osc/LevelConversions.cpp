/*
 * Amplitude to decibels and back: 0.5 gives about -6.02 dB, and 20 dB gives 10.
 */
#include "osc/LevelConversions.h"

#include <cmath>
#include <limits>

double AmpToDB(double amplitude)
{
    if (amplitude == 0.0)
        return -std::numeric_limits<double>::infinity();
    return 20.0 * std::log10(amplitude);
}

double DBToAmp(double dB) { return std::pow(10.0, dB * 0.05); }

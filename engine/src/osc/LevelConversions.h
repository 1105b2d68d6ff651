// Linear amplitude and decibels, as the master volume and the level windows use them.
#pragma once

// 20 * log10(amplitude); minus infinity for 0.
double AmpToDB(double amplitude);
// 10 ^ (dB / 20).
double DBToAmp(double dB);

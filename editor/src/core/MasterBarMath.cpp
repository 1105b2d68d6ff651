/*
 * Pure number functions for the master and time bars; they share no state.
 */
#include "core/MasterBarMath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

float MasterAmpForAttenuation(int v)
{
    v = std::clamp(v, 0, MasterSliderMax);
    if (v == MasterSliderMax)
        return 0.0f;
    // Example: v = 256 is -20 dB, a gain of 0.1. v = 1023 is about -79.9 dB, and only 1024 gives
    // exact silence.
    return static_cast<float>(std::pow(10.0, -0.078125 * v / 20.0));
}

int ParseTempoText(std::string_view text, int lo, int hi)
{
    // Reading stops at the first non-digit, so "120bpm" gives 120. "+5" and " 5" give 0, which the
    // clamp then raises to lo.
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        // Enough digits to pass any limit; more cannot lower it.
        value = std::min(value * 10 + (c - '0'), 1000000L);
    }
    return static_cast<int>(std::clamp<long>(value, lo, hi));
}

MeterLayout LayoutLevelMeter(int width, int peak)
{
    double x = std::min(static_cast<double>(peak) / 32768.0, 1.0);
    double level = 0.0;
    if (x > 0.0)
        level = std::max((20.0 * std::log10(x) + 80.0) * 0.0125, 0.0);
    return MeterLayout{static_cast<int>(width * level), width * 68 / 100, width * 74 / 100};
}

std::string FormatTime(std::string_view label, float minutes)
{
    // Each field is taken from the whole time. For 61.5 minutes this gives hours 1, mins 1, secs
    // 30 and tenths 0.
    int hours = static_cast<int>(minutes * (1.0f / 60.0f));
    int mins = static_cast<int>(minutes) % 60;
    int secs = static_cast<int>(minutes * 60.0f) % 60;
    int tenths = static_cast<int>(minutes * 600.0f) % 10;
    auto two = [](int n) {
        char text[16];
        std::snprintf(text, sizeof text, n > 9 ? "%d" : "0%d", n);
        return std::string(text);
    };
    char text[160];
    // The label is cut to 64 characters so the text fits its 160-byte buffer.
    std::snprintf(text, sizeof text, "%.*s %d:%s:%s:%d ", static_cast<int>(std::min<size_t>(label.size(), 64)),
                  label.data(), hours, two(mins).c_str(), two(secs).c_str(), tenths);
    return text;
}

// Reads a driver's settings through the functions the host stored into it.
#pragma once

#include <quom/WaveOutputDriver.h>

#include <string>

namespace quom::drivers {

// Settings come from a file the user may edit: strings are bounded and
// numbers are clamped into the range the driver can use. Without the
// host's functions every read gives the default.
class DriverSettings {
public:
    static constexpr int MaxStringBytes = 256;

    explicit DriverSettings(const CWaveOutputDriver& driver) : driver_(driver) {}

    std::string String(const char* key, const char* defaultValue) const;
    int Int(const char* key, int defaultValue, int minimum, int maximum) const;

private:
    const CWaveOutputDriver& driver_;
};

}  // namespace quom::drivers

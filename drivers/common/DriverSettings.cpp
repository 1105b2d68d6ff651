/*
 * Reads settings through the host's profile functions when it stored them, else gives the
 * defaults.
 */
#include "common/DriverSettings.h"

#include <algorithm>
#include <cstring>

namespace quom::drivers {

std::string DriverSettings::String(const char* key, const char* defaultValue) const {
    char buffer[MaxStringBytes] = {};
    // The default goes in first, so a lookup that writes nothing leaves it; the zeroed array keeps
    // it terminated.
    std::strncpy(buffer, defaultValue, sizeof(buffer) - 1);
    if (driver_.GetProfileString != nullptr) {
        driver_.GetProfileString(key, buffer, static_cast<int>(sizeof(buffer)));
        // Terminated again in case the host filled the whole buffer.
        buffer[sizeof(buffer) - 1] = '\0';
    }
    return buffer;
}

int DriverSettings::Int(const char* key, int defaultValue, int minimum, int maximum) const {
    const int value = driver_.GetProfileInt != nullptr ? driver_.GetProfileInt(key, defaultValue) : defaultValue;
    // The default is clamped too; 7 in range 0..1 gives 1.
    return std::clamp(value, minimum, maximum);
}

}  // namespace quom::drivers

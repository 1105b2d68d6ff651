// What the Configure dialog of the preferences edits for each audio driver
// we ship: the keys of the driver's own settings section (named after the
// driver), with the defaults and ranges the driver itself applies when it
// reads them. A driver we do not know has no fields; configuring it only
// opens its device again.
// User-interface thread only.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class Settings;
}

enum class DriverFieldKind { Text, Number, Switch };

struct DriverSettingField {
    const char* key;
    const char* label;
    DriverFieldKind kind;
    const char* defaultText;  // Text
    int defaultNumber;        // Number and Switch (0 or 1)
    int minimum;
    int maximum;
};

// A field's value: text for Text fields, the number for the others.
struct DriverSettingValue {
    std::string text;
    int number = 0;

    bool operator==(const DriverSettingValue&) const = default;
};

// The drivers keep at most this many bytes of a text.
inline constexpr int MaxDriverTextBytes = 255;

std::span<const DriverSettingField> DriverSettingFields(std::string_view driverName);

// The stored values of the driver's fields, as the driver would read them
// (defaults for what is missing, numbers brought into their range).
std::vector<DriverSettingValue> ReadDriverSettings(const platform::Settings& settings, std::string_view driverName);
// Writes one value per field (texts cut, numbers brought into range);
// false when a write failed or the values do not match the fields.
bool WriteDriverSettings(platform::Settings& settings, std::string_view driverName,
                         const std::vector<DriverSettingValue>& values);

/*
 * Describes the settings fields for each built-in audio driver, and reads and writes them in a
 * settings section named after the driver. Each field gives its kind, default and allowed range.
 * Reading and writing both apply the same cut for text and the same clamping for numbers, so
 * stored values always stay within what the form allows.
 */
#include "core/prefs/DriverSettingsForm.h"

#include <platform/Settings.h>

#include <algorithm>

namespace {

using Kind = DriverFieldKind;

// Kept as drivers/silent, drivers/alsa and drivers/jack read their keys.
const DriverSettingField SilentFields[] = {
    {"SampleRate", "Sample rate (Hz):", Kind::Number, "", 44100, 8000, 192000},
};
const DriverSettingField AlsaFields[] = {
    {"Device", "Device:", Kind::Text, "default", 0, 0, 0},
    {"SampleRate", "Sample rate (Hz):", Kind::Number, "", 44100, 8000, 192000},
    {"PeriodFrames", "Period (frames):", Kind::Number, "", 256, 32, 8192},
    {"BufferFrames", "Buffer (frames):", Kind::Number, "", 1024, 64, 65536},
};
const DriverSettingField JackFields[] = {
    {"Server", "Server (empty: the default):", Kind::Text, "", 0, 0, 0},
    {"ClientName", "Client name:", Kind::Text, "Quom", 0, 0, 0},
    {"BufferFrames", "Buffer (frames):", Kind::Number, "", 1024, 256, 32768},
    {"ConnectPorts", "Connect to the playback ports", Kind::Switch, "", 1, 0, 1},
};

// Texts are cut by bytes, not characters, to at most MaxDriverTextBytes.
std::string CutText(std::string text)
{
    if (text.size() > static_cast<size_t>(MaxDriverTextBytes))
        text.resize(static_cast<size_t>(MaxDriverTextBytes));
    return text;
}

}  // namespace

// Driver names must match exactly, including case. Any other name gets no fields, so reading gives
// an empty list and writing accepts only an empty one.
std::span<const DriverSettingField> DriverSettingFields(std::string_view driverName)
{
    if (driverName == "Silent")
        return SilentFields;
    if (driverName == "ALSA")
        return AlsaFields;
    if (driverName == "JACK")
        return JackFields;
    return {};
}

std::vector<DriverSettingValue> ReadDriverSettings(const platform::Settings& settings, std::string_view driverName)
{
    std::vector<DriverSettingValue> values;
    for (const DriverSettingField& field : DriverSettingFields(driverName)) {
        DriverSettingValue value;
        // Number and Switch fields are both clamped; for example, a stored period of 4 reads as
        // 32, and a stored switch of 5 reads as 1.
        if (field.kind == Kind::Text)
            value.text = CutText(settings.GetString(driverName, field.key, field.defaultText));
        else
            value.number =
                std::clamp(settings.GetInt(driverName, field.key, field.defaultNumber), field.minimum, field.maximum);
        values.push_back(std::move(value));
    }
    return values;
}

bool WriteDriverSettings(platform::Settings& settings, std::string_view driverName,
                         const std::vector<DriverSettingValue>& values)
{
    std::span<const DriverSettingField> fields = DriverSettingFields(driverName);
    // When the value count does not match the field count, nothing is written at all.
    if (values.size() != fields.size())
        return false;
    bool written = true;
    // Fields are written in table order, matching the values one by one. The &= keeps writing the
    // remaining fields after a failure, and still reports the failure at the end.
    for (size_t i = 0; i < fields.size(); ++i) {
        const DriverSettingField& field = fields[i];
        if (field.kind == Kind::Text)
            written &= settings.WriteString(driverName, field.key, CutText(values[i].text));
        else
            written &= settings.WriteInt(driverName, field.key,
                                         std::clamp(values[i].number, field.minimum, field.maximum));
    }
    return written;
}

/*
 * One settings target, a store pointer and a section name, sits behind a mutex, and the four
 * profile functions work in that section through it. Reads give the caller's default when the key
 * or the target is missing. Writes that fail or find no target post the cannot-write text.
 */
#include "driverhost/DriverProfile.h"

#include "driverhost/DriverCallbacks.h"

#include <mutex>

namespace {

std::mutex targetMutex;
platform::Settings* targetSettings = nullptr;
std::string targetSection;

void TellWriteFailed() { TellDriverMessage(CantWriteSettingsText); }

}  // namespace

void SetDriverProfileTarget(platform::Settings* settings, std::string section)
{
    std::lock_guard hold(targetMutex);
    targetSettings = settings;
    targetSection = std::move(section);
}

void ClearDriverProfileTarget(const platform::Settings* settings)
{
    std::lock_guard hold(targetMutex);
    // Compares pointers only, so a host whose target was already replaced leaves the newer one
    // alone.
    if (targetSettings == settings) {
        targetSettings = nullptr;
        targetSection.clear();
    }
}

void DriverGetProfileString(const char* key, char* buffer, int bufferSize)
{
    if (!buffer || bufferSize <= 0)
        return;
    std::lock_guard hold(targetMutex);
    if (key && targetSettings) {
        targetSettings->GetStringInto(targetSection, key, buffer, bufferSize);
        return;
    }
    // The default stays, but never longer than the buffer.
    buffer[bufferSize - 1] = '\0';
}

void DriverWriteProfileString(const char* key, const char* value)
{
    // written stays false for a null key, a null value or no target, so those cases also tell the
    // user.
    bool written = false;
    {
        std::lock_guard hold(targetMutex);
        if (key && value && targetSettings)
            written = targetSettings->WriteString(targetSection, key, value);
    }
    // The message goes out after the mutex is released, so the sink never runs under the target
    // lock.
    if (!written)
        TellWriteFailed();
}

int DriverGetProfileInt(const char* key, int defaultValue)
{
    std::lock_guard hold(targetMutex);
    if (!key || !targetSettings)
        return defaultValue;
    return targetSettings->GetInt(targetSection, key, defaultValue);
}

void DriverWriteProfileInt(const char* key, int value)
{
    bool written = false;
    {
        std::lock_guard hold(targetMutex);
        if (key && targetSettings)
            written = targetSettings->WriteInt(targetSection, key, value);
    }
    if (!written)
        TellWriteFailed();
}

// The four settings functions that the host stores into every driver object.
//
// They are plain function pointers without a context, so they work in the
// section of whichever driver the host made current: the host names that
// section before it creates, initialises or configures a driver, and only
// one driver object exists at a time. Safe from any thread but the audio
// thread (the settings store reads and writes a file).
#pragma once

#include <platform/Settings.h>

#include <string>

inline constexpr const char* CantWriteSettingsText = "Can't write to registry";

// Routes the functions to section of settings; null settings makes reads
// give their defaults and writes fail.
void SetDriverProfileTarget(platform::Settings* settings, std::string section);
// Drops the target when it still is settings (a host going away).
void ClearDriverProfileTarget(const platform::Settings* settings);

// buffer holds the default on entry and receives the value, cut to
// bufferSize - 1 bytes and ended by 0.
void DriverGetProfileString(const char* key, char* buffer, int bufferSize);
// A failed write tells the user "Can't write to registry" (through the
// driver's message sink, DriverCallbacks.h); the driver goes on.
void DriverWriteProfileString(const char* key, const char* value);
int DriverGetProfileInt(const char* key, int defaultValue);
void DriverWriteProfileInt(const char* key, int value);

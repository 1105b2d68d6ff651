// The program's settings: named values in sections, kept in an INI file
// that QSettings can read and write as well.
//
// Reads come from what was last loaded. Every write reloads the store first
// (so changes made meanwhile by another writer are kept), applies the change
// and saves the whole store atomically; a failed write changes nothing and
// leaves its reason in LastError.
//
// The file is untrusted: whatever cannot be read gives the default. Names
// are at most MaxSettingsNameBytes and values at most MaxSettingsValueBytes
// (IniDocument.h); larger ones are neither read nor written.
//
// Safe to use from several threads, but not from the audio thread.
#pragma once

#include <platform/IniDocument.h>
#include <platform/SettingsStorage.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace platform {

class Settings {
public:
    explicit Settings(std::unique_ptr<SettingsStorage> storage);
    // The user's settings file (UserSettingsPath).
    static std::unique_ptr<Settings> OpenUserSettings();

    std::string GetString(std::string_view section, std::string_view key,
                          std::string_view defaultValue = {}) const;
    // A decimal integer in int's range, blanks around it allowed; anything
    // else gives the default.
    int GetInt(std::string_view section, std::string_view key, int defaultValue) const;
    // For C callers with a buffer that holds the default on entry: the value
    // (or the default) is copied in, cut to bufferSize - 1 bytes and ended by 0.
    void GetStringInto(std::string_view section, std::string_view key, char* buffer,
                       int bufferSize) const;

    bool WriteString(std::string_view section, std::string_view key, std::string_view value);
    bool WriteInt(std::string_view section, std::string_view key, int value);
    // Removing a value that is not there succeeds.
    bool Remove(std::string_view section, std::string_view key);

    // Loads the store again (after another program changed it).
    bool Reload();
    std::string LastError() const;

private:
    bool LoadLocked(IniDocument& into);
    bool ChangeLocked(std::string_view section, std::string_view key, const std::string* raw);
    const std::string* FindLocked(std::string_view section, std::string_view key) const;

    std::unique_ptr<SettingsStorage> storage_;
    mutable std::mutex mutex_;
    IniDocument document_;
    std::string lastError_;
};

}  // namespace platform

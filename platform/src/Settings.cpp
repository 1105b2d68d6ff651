/*
 * Serves string and integer lookups from an in-memory copy of an INI settings store, in the format
 * QSettings writes, all under one mutex. Every change re-reads the store, applies its single key
 * change to that fresh copy and writes the whole file back, so entries written by others since the
 * last Reload are kept. On failure the cache becomes what was just read and lastError_ holds the
 * reason. Methods ending in Locked expect the caller to hold mutex_.
 */
#include <platform/IniEscaping.h>
#include <platform/Settings.h>
#include <platform/SettingsPath.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace platform {
namespace {

// QSettings marks typed values with a leading '@' and doubles the '@' of a
// string that begins with one.
constexpr std::string_view TypedPrefixes[] = {"@ByteArray(", "@Variant(", "@DateTime(", "@Rect(",
                                              "@Size(",      "@Point(",   "@Invalid("};

// Only the listed prefixes count as typed, e.g. "@Rect(0 0 1 1)" is typed but "@Other(x)" is
// returned as plain text.
bool IsTyped(std::string_view value) {
    for (auto prefix : TypedPrefixes)
        if (value.substr(0, prefix.size()) == prefix) return true;
    return false;
}

// A name must be non-empty, within MaxSettingsNameBytes and representable by EscapeIniName.
bool ValidName(std::string_view name) {
    return !name.empty() && name.size() <= MaxSettingsNameBytes && EscapeIniName(name).has_value();
}

}  // namespace

Settings::Settings(std::unique_ptr<SettingsStorage> storage) : storage_(std::move(storage)) {
    // Loading here means lookups work at once; a failed read shows only through LastError, with
    // every lookup returning its default.
    Reload();
}

std::unique_ptr<Settings> Settings::OpenUserSettings() {
    return std::make_unique<Settings>(std::make_unique<SettingsFileStorage>(UserSettingsPath()));
}

bool Settings::LoadLocked(IniDocument& into) {
    std::string text, error;
    if (!storage_->Read(text, error)) {
        lastError_ = error;
        return false;
    }
    into = ParseIni(text);
    return true;
}

bool Settings::Reload() {
    std::lock_guard lock(mutex_);
    IniDocument loaded;
    bool ok = LoadLocked(loaded);
    // On failure loaded is still empty, so the cache is cleared rather than left stale.
    document_ = std::move(loaded);  // an unreadable store reads as defaults
    return ok;
}

const std::string* Settings::FindLocked(std::string_view section, std::string_view key) const {
    auto s = document_.sections.find(std::string(section));
    if (s == document_.sections.end()) return nullptr;
    auto k = s->second.find(std::string(key));
    return k == s->second.end() ? nullptr : &k->second;
}

std::string Settings::GetString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
    std::lock_guard lock(mutex_);
    const std::string* raw = FindLocked(section, key);
    if (!raw) return std::string(defaultValue);
    std::string value = UnescapeIniValue(*raw);
    // Undoes WriteString's doubling: a stored "@@Rect(1)" reads back as "@Rect(1)". It is checked
    // before IsTyped so that the text is not taken for a typed value.
    if (value.size() >= 2 && value[0] == '@' && value[1] == '@') return value.substr(1);
    if (IsTyped(value)) return std::string(defaultValue);
    return value;
}

// For example, " +42\t" trims to "42" and gives 42. "12abc", an absent key, an empty value and
// "99999999999" (out of int range) all give defaultValue.
int Settings::GetInt(std::string_view section, std::string_view key, int defaultValue) const {
    std::string text = GetString(section, key, "");
    std::string_view digits = text;
    while (!digits.empty() && (digits.front() == ' ' || digits.front() == '\t')) digits.remove_prefix(1);
    while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\t')) digits.remove_suffix(1);
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    int value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return defaultValue;
    return value;
}

void Settings::GetStringInto(std::string_view section, std::string_view key, char* buffer,
                             int bufferSize) const {
    if (!buffer || bufferSize <= 0) return;
    // The buffer's current text, read up to bufferSize bytes without needing a terminator, is the
    // default. The result is cut to bufferSize-1 bytes, e.g. "hello" into a 4-byte buffer becomes
    // "hel".
    std::string value = GetString(section, key, std::string_view(buffer, strnlen(buffer, bufferSize)));
    std::size_t n = std::min(value.size(), static_cast<std::size_t>(bufferSize - 1));
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
}

bool Settings::ChangeLocked(std::string_view section, std::string_view key, const std::string* raw) {
    if (!ValidName(section) || !ValidName(key)) {
        lastError_ = "invalid settings name [" + std::string(section) + "] " + std::string(key);
        return false;
    }
    IniDocument current;
    // The store is re-read so that the write starts from its current contents, not from the
    // possibly older cache.
    if (!LoadLocked(current)) {
        // Never overwrite a store that could not be read: its contents would be lost.
        lastError_ = "settings not saved: " + lastError_;
        return false;
    }
    // current is kept untouched so that a failed size check or write can still leave the cache
    // matching the store.
    IniDocument changed = current;
    if (raw) {
        changed.sections[std::string(section)][std::string(key)] = *raw;
    } else {
        auto s = changed.sections.find(std::string(section));
        // Removing a key or section that is absent is not an error; the file is still rewritten.
        if (s != changed.sections.end()) s->second.erase(std::string(key));
    }
    std::string text = FormatIni(changed);
    std::string error;
    // The limit applies to the whole formatted file, so a small value can still be refused when
    // the file is already near MaxSettingsFileBytes.
    if (text.size() > MaxSettingsFileBytes) {
        lastError_ = "settings not saved: the file would grow past " +
                     std::to_string(MaxSettingsFileBytes) + " bytes";
        document_ = std::move(current);
        return false;
    }
    if (!storage_->Write(text, error)) {
        lastError_ = "settings not saved: " + error;
        document_ = std::move(current);
        return false;
    }
    document_ = std::move(changed);
    return true;
}

bool Settings::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    std::lock_guard lock(mutex_);
    // A leading '@' is doubled, so "@x" is stored as "@@x" and never read back as a typed value.
    // The length limit counts this doubled form but not the INI escaping done afterwards.
    std::string stored = (!value.empty() && value[0] == '@') ? '@' + std::string(value) : std::string(value);
    if (stored.size() > MaxSettingsValueBytes) {
        lastError_ = "settings value for " + std::string(key) + " is longer than " +
                     std::to_string(MaxSettingsValueBytes) + " bytes";
        return false;
    }
    std::string raw = EscapeIniValue(stored);
    return ChangeLocked(section, key, &raw);
}

bool Settings::WriteInt(std::string_view section, std::string_view key, int value) {
    return WriteString(section, key, std::to_string(value));
}

bool Settings::Remove(std::string_view section, std::string_view key) {
    std::lock_guard lock(mutex_);
    return ChangeLocked(section, key, nullptr);
}

std::string Settings::LastError() const {
    std::lock_guard lock(mutex_);
    return lastError_;
}

}  // namespace platform

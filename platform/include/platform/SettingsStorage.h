// Where the settings text is kept: the settings file, or memory in tests.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace platform {

class SettingsStorage {
public:
    virtual ~SettingsStorage() = default;
    // The whole stored text; a store that does not exist yet reads as empty.
    // False, with a reason, when it exists but cannot be read.
    virtual bool Read(std::string& text, std::string& error) = 0;
    // Replaces the stored text; on failure the old text stays as it was.
    virtual bool Write(std::string_view text, std::string& error) = 0;
};

// The settings file on disk, replaced atomically on every write.
class SettingsFileStorage : public SettingsStorage {
public:
    explicit SettingsFileStorage(std::string path) : path_(std::move(path)) {}
    bool Read(std::string& text, std::string& error) override;
    bool Write(std::string_view text, std::string& error) override;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Settings kept in memory, for tests: writes can be made to fail.
class MemorySettingsStorage : public SettingsStorage {
public:
    explicit MemorySettingsStorage(std::string text = {}) : text_(std::move(text)) {}
    bool Read(std::string& text, std::string& error) override;
    bool Write(std::string_view text, std::string& error) override;

    std::string text_;
    bool failReads_ = false;
    bool failWrites_ = false;
    int writes_ = 0;
};

}  // namespace platform

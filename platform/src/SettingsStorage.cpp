/*
 * Provides two stores for the settings. The file store reads with a size bound and replaces the
 * file atomically, failing every operation with an explanation when the path is empty. The memory
 * store keeps text in a string, can be told to fail its reads or writes, and counts successful
 * writes.
 */
#include <platform/FileIo.h>
#include <platform/IniDocument.h>
#include <platform/SettingsStorage.h>

namespace platform {

bool SettingsFileStorage::Read(std::string& text, std::string& error) {
    if (path_.empty()) {
        error = "no settings folder (neither XDG_CONFIG_HOME nor a home folder is known)";
        return false;
    }
    // Only ReadResult::Failed counts as failure; every other result is treated as a successful
    // read.
    return ReadFileBounded(path_, MaxSettingsFileBytes, text, error) != ReadResult::Failed;
}

bool SettingsFileStorage::Write(std::string_view text, std::string& error) {
    if (path_.empty()) {
        error = "no settings folder (neither XDG_CONFIG_HOME nor a home folder is known)";
        return false;
    }
    return WriteFileAtomically(path_, text, error);
}

bool MemorySettingsStorage::Read(std::string& text, std::string& error) {
    if (failReads_) {
        error = "settings cannot be read";
        return false;
    }
    text = text_;
    return true;
}

bool MemorySettingsStorage::Write(std::string_view text, std::string& error) {
    if (failWrites_) {
        error = "settings cannot be written";
        return false;
    }
    text_ = std::string(text);
    // writes_ counts only writes that succeeded.
    ++writes_;
    return true;
}

}  // namespace platform

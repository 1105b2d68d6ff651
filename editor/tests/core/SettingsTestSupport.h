// The settings in memory, for the tests of what the program stores there.
#pragma once

#include <platform/Settings.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

struct StoredSettings {
    platform::MemorySettingsStorage* storage = nullptr;
    std::unique_ptr<platform::Settings> settings;
    StoredSettings()
    {
        auto memory = std::make_unique<platform::MemorySettingsStorage>();
        storage = memory.get();
        settings = std::make_unique<platform::Settings>(std::move(memory));
    }
    void Set(const std::string& key, const std::string& value)
    {
        ASSERT_TRUE(settings->WriteString("Settings", key, value));
    }
    // Whether the key is stored at all, with any value.
    bool Has(const std::string& key) const { return !settings->GetString("Settings", key, "\x01").starts_with('\x01'); }
};

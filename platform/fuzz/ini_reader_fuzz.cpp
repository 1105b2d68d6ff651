// Any bytes as a settings file: reading must not crash, must keep to its
// bounds, and what it read must survive a write and a second read unchanged.
#include <platform/IniDocument.h>
#include <platform/IniEscaping.h>
#include <platform/Settings.h>

#include <cstdlib>

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    IniDocument document = ParseIni(text);

    for (const auto& [section, keys] : document.sections) {
        if (section.size() > MaxSettingsNameBytes) std::abort();
        for (const auto& [key, raw] : keys) {
            if (key.empty() || key.size() > MaxSettingsNameBytes) std::abort();
            std::string value = UnescapeIniValue(raw);
            if (value.size() > MaxSettingsValueBytes) std::abort();
            // Writing a value and reading it back gives the same bytes.
            if (UnescapeIniValue(EscapeIniValue(value)) != value) std::abort();
            auto escapedKey = EscapeIniName(key);
            if (!escapedKey || UnescapeIniName(*escapedKey) != key) std::abort();
        }
    }
    if (ParseIni(FormatIni(document)) != document) std::abort();

    // The same through the settings object, as the program reads it.
    Settings settings(std::make_unique<MemorySettingsStorage>(std::string(text)));
    settings.GetInt("Settings", "numWaveDirs", 0);
    char buffer[16] = "default";
    settings.GetStringInto("Settings", "AudioDriver", buffer, sizeof buffer);
    return 0;
}

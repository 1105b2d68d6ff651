// Any bytes as a tips file: the search for a tip always ends, and a tip is
// one line of at most 999 characters that is not a note, blank or indented.
#include "core/tips/TipOfTheDay.h"

#include <platform/Settings.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    // In memory where the system has a folder for it: a run is then quick.
    static const std::string path = std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                                    "/quom-tips-fuzz-" + std::to_string(getpid()) + ".txt";
    static const struct Removed {
        ~Removed() { unlink(path.c_str()); }
    } removed;
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    platform::Settings settings(std::make_unique<platform::MemorySettingsStorage>(std::string()));
    // A stored place anywhere in the file, or beyond it.
    settings.WriteInt("Tip", "FilePos", size > 0 ? data[0] * 7 : 0);
    for (int dialog = 0; dialog < 2; ++dialog) {
        CTipOfTheDay tips(settings, path);
        for (int i = 0; i < 4; ++i) {
            const std::string& tip = tips.Tip();
            if (tips.HasTips()) {
                if (tip.empty() || tip.size() > 999 || tip.find('\n') != std::string::npos)
                    std::abort();
                const char first = tip[0];
                if (first == ' ' || first == '\t' || first == ';' || first == '\r')
                    std::abort();
            }
            tips.NextTip();
        }
    }
    return 0;
}

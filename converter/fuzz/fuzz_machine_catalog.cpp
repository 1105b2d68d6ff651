// The catalogue reader on any bytes: it reads or ends the run with a clear
// error, and every generator it keeps has positions inside its rows.
#include "core/MachineCatalog.h"
#include "core/RunLog.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {
struct Discard : m2quom::LogSink {
    void newLine() override {}
    void text(std::string_view) override {}
    void dot() override {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Discard sink;
    m2quom::RunLog log(&sink);
    m2quom::MachineCatalog catalog;
    try {
        catalog.parse(std::string_view(reinterpret_cast<const char*>(data), size), log);
    } catch (const m2quom::RunFatal&) {
        return 0;
    }
    for (const auto& e : catalog.entries()) {
        if (e.type != 1)
            continue;
        const auto row = static_cast<std::size_t>(e.globalBytes + e.trackBytes);
        if (e.notePosition < 1 || e.notePosition > e.trackBytes || e.firstDefaults.size() != row ||
            e.secondDefaults.size() != row || e.shortName.size() > 19)
            std::abort();
    }
    return 0;
}

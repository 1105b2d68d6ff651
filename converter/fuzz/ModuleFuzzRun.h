// Runs one conversion of made-up module bytes with the shipped tracker
// entry: it converts or ends with a clear error, never anything else.
#pragma once

#include "core/RunContext.h"
#include "core/convert/ConvertDriver.h"
#include "core/convert/SongWriter.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace fuzzrun {

struct Discard : m2quom::LogSink {
    void newLine() override {}
    void text(std::string_view) override {}
    void dot() override {}
};

inline constexpr std::string_view kCatalog = "version=2.5\n"
                                             "\"Master\" 0 5 0\n"
                                             "\"Vantrel Tracker\" 1 1 5 1 2 3 16 3 Tracker\n"
                                             ":3\n"
                                             ":6 : 0 0 ff 0 0 : 0 : 0 0 ff 0 0\n";

inline void convert(std::vector<std::uint8_t> bytes, bool s3m) {
    m2quom::CancelToken cancel;
    m2quom::RunSettings settings;
    settings.options.dotsplit = static_cast<int>(bytes.size() % 3);
    m2quom::RunContext ctx(settings, m2quom::ConverterPaths::inFolder("/nonexistent"), cancel);
    Discard sink;
    ctx.log.setSink(&sink);
    ctx.catalog.parse(kCatalog, ctx.log);
    m2quom::Conversion conv(ctx);
    conv.s3m = s3m;
    conv.inputName = "fuzz";
    try {
        const std::vector<std::uint8_t> song = m2quom::convertModuleBytes(conv, std::move(bytes));
        if (song.size() < m2quom::kSongHeaderBytes)
            __builtin_trap();
    } catch (const m2quom::RunFatal&) {
    }
}

} // namespace fuzzrun

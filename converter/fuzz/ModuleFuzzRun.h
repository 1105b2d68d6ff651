// Runs one conversion of made-up input bytes with the shipped tracker
// entry: it converts or ends with a clear error, never anything else.
#pragma once

#include "core/RunContext.h"
#include "core/convert/ConvertDriver.h"
#include "core/convert/SongWriter.h"
#include "core/midi/MidiConvert.h"

#include <cstdint>
#include <span>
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

enum class Input { Module, S3m, Midi, Xi };

// The run every input converts in: made once, as the dialog makes one run
// for many conversions, so an input pays for its conversion alone. Each
// conversion starts with the log reset and takes its options from its own
// copy (Conversion::options).
inline m2quom::RunContext& sharedRun() {
    static m2quom::CancelToken cancel;
    static Discard sink;
    static m2quom::RunContext* ctx = [] {
        auto* made = new m2quom::RunContext(m2quom::RunSettings{}, m2quom::ConverterPaths::inFolder("/nonexistent"),
                                            cancel);
        made->log.setSink(&sink);
        made->catalog.parse(kCatalog, made->log);
        return made;
    }();
    return *ctx;
}

// The bytes are read where they lie: libFuzzer's own copy of the input is
// exactly as long as the input, so a read past its end still faults.
inline void convert(std::span<const std::uint8_t> bytes, Input input) {
    m2quom::RunContext& ctx = sharedRun();
    ctx.resetRunState();
    // The last conversion's wave data, song and instrument room, emptied,
    // are filled again by the next (see Conversion::reuseMemoryOf), so that
    // an input pays for its conversion rather than for fresh memory.
    static m2quom::Conversion* last = new m2quom::Conversion(ctx);
    m2quom::Conversion conv(ctx);
    conv.reuseMemoryOf(*last);
    // Vary the options that change how the readers walk their input.
    conv.options.dotsplit = static_cast<int>(bytes.size() % 3);
    conv.options.dopchange = static_cast<int>(bytes.size() / 3 % 2);
    conv.options.use_notedels = static_cast<int>(bytes.size() / 6 % 2);
    conv.s3m = input == Input::S3m;
    // Songs of up to 4 MB still reach positions past 16 bits and the cut.
    conv.midiModelBytes = std::size_t{4} << 20;
    conv.inputName = "fuzz";
    conv.sourceName = "fuzz";
    try {
        std::vector<std::uint8_t> song;
        switch (input) {
        case Input::Midi:
            song = m2quom::convertMidiBytes(conv, bytes);
            break;
        case Input::Xi:
            song = m2quom::convertXiBytes(conv, bytes);
            break;
        default:
            song = m2quom::convertModuleBytes(conv, bytes);
            break;
        }
        if (song.size() < m2quom::kSongHeaderBytes)
            __builtin_trap();
        conv.songMemory = std::move(song);
    } catch (const m2quom::RunFatal&) {
    }
    last->reuseMemoryOf(conv);
}

} // namespace fuzzrun

// Runs one conversion of made-up input bytes with the shipped tracker
// entry: it converts or ends with a clear error, never anything else.
#pragma once

#include "core/RunContext.h"
#include "core/convert/ConvertDriver.h"
#include "core/convert/SongWriter.h"
#include "core/midi/MidiConvert.h"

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

inline void convert(std::vector<std::uint8_t> bytes, Input input) {
    m2quom::RunContext& ctx = sharedRun();
    ctx.resetRunState();
    m2quom::Conversion conv(ctx);
    // Vary the options that change how the readers walk their input.
    conv.options.dotsplit = static_cast<int>(bytes.size() % 3);
    conv.options.dopchange = static_cast<int>(bytes.size() / 3 % 2);
    conv.options.use_notedels = static_cast<int>(bytes.size() / 6 % 2);
    conv.s3m = input == Input::S3m;
    // The last song's memory, written again by the next.
    static std::vector<std::uint8_t> lastSong;
    conv.songMemory = std::move(lastSong);
    // Songs of up to 4 MB still reach positions past 16 bits and the cut.
    conv.midiModelBytes = std::size_t{4} << 20;
    conv.inputName = "fuzz";
    conv.sourceName = "fuzz";
    try {
        std::vector<std::uint8_t> song;
        switch (input) {
        case Input::Midi:
            song = m2quom::convertMidiBytes(conv, std::move(bytes));
            break;
        case Input::Xi:
            song = m2quom::convertXiBytes(conv, std::move(bytes));
            break;
        default:
            song = m2quom::convertModuleBytes(conv, std::move(bytes));
            break;
        }
        if (song.size() < m2quom::kSongHeaderBytes)
            __builtin_trap();
        lastSong = std::move(song);
    } catch (const m2quom::RunFatal&) {
    }
    // A conversion that ended before writing leaves the memory unused.
    if (lastSong.capacity() == 0)
        lastSong = std::move(conv.songMemory);
}

} // namespace fuzzrun

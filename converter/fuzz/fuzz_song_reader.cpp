// The song reader, and a merge of the song with itself, on any bytes. The
// first byte chooses the listing and the transformation; the rest is the
// song. Reading ends or fails with a message, never anything else, and a
// merge that goes through writes a song that reads back.
#include "core/RunContext.h"
#include "core/song/SongMerge.h"
#include "core/song/SongReader.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

struct Discard : m2quom::LogSink {
    void newLine() override {}
    void text(std::string_view) override {}
    void dot() override {}
};

struct VectorSink : m2quom::ByteSink {
    std::vector<std::uint8_t> bytes;
    void write_bytes(const void* data, std::size_t size) override {
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
};

constexpr std::string_view kCatalog = "version=2.5\n"
                                      "\"Master\" 0 5 0\n"
                                      "\"Vantrel Tracker\" 1 1 5 1 2 3 16 3 Tracker\n"
                                      ":3\n"
                                      ":6 : 0 0 ff 0 0 : 0 : 0 0 ff 0 0\n"
                                      "\"Test Echo\" 2 2 0\n";

// A run with the settings the choice byte asks for.
struct Run {
    explicit Run(std::uint8_t choice) : ctx(settingsOf(choice), m2quom::ConverterPaths::inFolder("/nonexistent"), cancel) {
        ctx.log.setSink(&sink);
        ctx.catalog.parse(kCatalog, ctx.log);
    }
    static m2quom::RunSettings settingsOf(std::uint8_t choice) {
        m2quom::RunSettings s;
        s.options.dolist = choice & 1;
        s.options.verbose = (choice >> 1) & 1;
        s.options.blow_up = (choice & 4) ? 3 : 1;
        s.options.song_repeat = (choice & 8) ? 2 : 1;
        s.options.do_mscale1 = s.options.do_mscale2 = (choice >> 4) & 1;
        s.options.do_mishift2 = (choice >> 5) & 1;
        if (choice & 64) {
            s.clone_source = 1;
            s.options.clone2 = 1;
            s.options.mtranspo = 5;
        }
        if (choice & 128) {
            s.tune_wave = 1;
            s.tune_layer = 1;
        }
        return s;
    }
    m2quom::CancelToken cancel;
    m2quom::RunContext ctx;
    Discard sink;
};

// The run of each choice, made once: an input pays for its reading and its
// merge alone. Each use starts with the log reset, as a run does.
Run& runOf(std::uint8_t choice) {
    static Run* runs[256] = {};
    if (runs[choice] == nullptr)
        runs[choice] = new Run(choice);
    runs[choice]->ctx.resetRunState();
    return *runs[choice];
}

bool readsBack(const std::vector<std::uint8_t>& song) {
    Run& run = runOf(0);
    auto source = m2quom::SongSource::openMemory(song.data(), song.size(), nullptr);
    m2quom::SongReader reader(run.ctx, *source);
    try {
        reader.read(0, false);
    } catch (const m2quom::RunFatal&) {
        return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::uint8_t choice = data[0];
    const std::uint8_t* song = data + 1;
    const std::size_t songSize = size - 1;
    {
        Run& run = runOf(choice);
        auto source = m2quom::SongSource::openMemory(song, songSize, nullptr);
        m2quom::SongReader reader(run.ctx, *source);
        try {
            reader.read(0, true);
        } catch (const m2quom::RunFatal&) {
        }
    }
    Run& run = runOf(choice);
    auto first = m2quom::SongSource::openMemory(song, songSize, nullptr);
    auto second = m2quom::SongSource::openMemory(song, songSize, nullptr);
    VectorSink out;
    try {
        m2quom::SongMerge merge(run.ctx, *first, "first", (choice & 32) ? second.get() : nullptr, "second");
        merge.prepare();
        merge.write(out, "out");
    } catch (const m2quom::RunFatal&) {
        return 0;
    }
    if (!readsBack(out.bytes))
        std::abort();
    return 0;
}

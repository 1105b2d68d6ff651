// What a run takes is counted block by block: the memory reports say how
// much a conversion took, and a block that cannot be had ends the run with
// what was taken and what was asked for.
#include "ConversionFixture.h"
#include "ModuleBuilder.h"
#include "core/Worker.h"

#include <regex>

namespace {

TEST(RunMemory, ABlockThatCannotBeHadEndsTheRunWithWhatWasTakenAndAsked) {
    TextLog text;
    RunLog log(&text);
    RunMemory memory;
    std::vector<std::uint8_t> first, second;
    memory.take(100, log, [&] { first.resize(100); });
    memory.take(28, log, [&] { second.resize(28); });
    EXPECT_EQ(memory.blocks(), 2u);
    EXPECT_EQ(memory.bytes(), 128u);

    testing::internal::CaptureStderr();
    EXPECT_THROW(memory.take(std::size_t{3} << 30, log, [] { throw std::bad_alloc(); }), RunFatal);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Out of Memory(allocated 128, failed to allocate 3221225472)\n");
    EXPECT_EQ(text.drawn, "") << "the step's own error line says the rest";
    EXPECT_EQ(memory.blocks(), 2u) << "the block that failed is not counted";
}

class QuietHost : public RunHost {
public:
    LogSink* openLogWindow(const std::string&) override { return &log; }
    void showMessage(const std::string&, const std::string& message) override { box = message; }
    void runEnded() override {}
    TextLog log;
    std::string box;
};

// The numbers of the memory report lines of a log.
struct Report {
    int chunks = -1;
    long long bytes = -1;
};

Report reportIn(const std::string& drawn) {
    std::smatch m;
    Report r;
    static const std::regex report(
        "\nMemory ok\\(chunks: (\\d+)\\)\nFreeing all allocated memory \\((\\d+) bytes\\)\n$");
    if (std::regex_search(drawn, m, report)) {
        r.chunks = std::stoi(m[1]);
        r.bytes = std::stoll(m[2]);
    }
    return r;
}

// A conversion's report counts at least its input, its patterns' rows and
// the song it wrote.
TEST_F(Converting, AConversionReportsWhatItTook) {
    ModBuilder mod(2);
    mod.cell(0, 0, 0, 428, 1, 0, 0);
    mod.cell(1, 0, 0, 428, 1, 0, 0);
    const std::vector<std::uint8_t> module = mod.file();
    writeBytes(folder / "tune.mod", module);

    for (const bool reports : {true, false}) {
        SCOPED_TRACE(reports);
        RunSettings settings;
        settings.options.mem_reports = reports;
        settings.files.input = (folder / "tune.mod").string();
        settings.files.output = (folder / "tune.qsx").string();
        RunContext ctx(settings, ConverterPaths::inFolder(folder), cancel);
        QuietHost host;
        const std::unique_ptr<ConversionSteps> steps = makeConversionSteps();
        ASSERT_EQ(runWorker(ctx, kRunConvert, *steps, host), RunOutcome::Converted) << host.log.drawn;
        const Report r = reportIn(host.log.drawn);
        if (!reports) {
            EXPECT_EQ(host.log.drawn.find("Memory ok"), std::string::npos);
            continue;
        }
        const long long song = static_cast<long long>(fs::file_size(folder / "tune.qsx"));
        // The input, the tables of the master and the generator, the rows
        // of the two patterns with notes, and the song.
        EXPECT_GE(r.chunks, 1 + 2 + 2 + 1) << host.log.drawn;
        EXPECT_GE(r.bytes, static_cast<long long>(module.size()) + song + 2 * 64 * 5) << host.log.drawn;
        EXPECT_EQ(ctx.memory.blocks(), 0u) << "counting starts again after the run";
    }
}

} // namespace

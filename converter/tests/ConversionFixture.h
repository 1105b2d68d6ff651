// A conversion run in a folder of its own with the shipped catalogue, and a
// look at the model it leaves.
#pragma once

#include "NoValueData.h"
#include "TextLog.h"
#include "core/convert/ConvertDriver.h"
#include "core/convert/ModelSetUp.h"
#include "core/midi/MidiConvert.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace m2quom;
namespace fs = std::filesystem;

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
inline std::string readText(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline std::vector<std::uint8_t> readBytes(const fs::path& path) {
    const std::string text = readText(path);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

inline void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class Converting : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name give each test its own folder, so parallel test
        // processes do not share one.
        folder = fs::temp_directory_path() /
                 ("m2quom-conv-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
        // overwrite_existing lets a folder left behind by an earlier run be used again.
        fs::copy_file(SHIPPED_CATALOG, folder / "machines.ini", fs::copy_options::overwrite_existing);
    }
    void TearDown() override { fs::remove_all(folder); }

    // A run with these options and the shipped catalogue.
    RunContext& run(ConverterOptions options = {}) {
        RunSettings settings;
        settings.options = options;
        // Each call replaces ctx, so a test gets a fresh context with the shipped catalogue loaded
        // and its log going into log.
        ctx = std::make_unique<RunContext>(settings, ConverterPaths::inFolder(folder), cancel);
        ctx->log.setSink(&log);
        ctx->loadCatalog();
        return *ctx;
    }

    // Converts module bytes; the model stays in `conv` for a look.
    std::vector<std::uint8_t> convert(const std::vector<std::uint8_t>& module, ConverterOptions options = {},
                                      bool xm = false) {
        run(options);
        conv = std::make_unique<Conversion>(*ctx);
        // mod is true for MOD input and false for XM input, matching the name's extension.
        conv->inputName = xm ? "made-up.xm" : "made-up.mod";
        conv->mod = !xm;
        std::vector<std::uint8_t> song = convertModuleBytes(*conv, module);
        EXPECT_EQ(effectsWithNoValueData(*conv), 0) << "effects with the no-value byte as their data";
        return song;
    }

    // Converts a MIDI file's bytes.
    std::vector<std::uint8_t> convertMidi(const std::vector<std::uint8_t>& file, ConverterOptions options = {}) {
        run(options);
        conv = std::make_unique<Conversion>(*ctx);
        conv->sourceName = "made-up.mid";
        std::vector<std::uint8_t> song = convertMidiBytes(*conv, file);
        EXPECT_EQ(effectsWithNoValueData(*conv), 0) << "effects with the no-value byte as their data";
        return song;
    }

    // The tracker row at machine m, pattern p, track t, row r.
    std::vector<int> row(int m, int p, int t, int r) const {
        const ConvMachine& machine = conv->machines[static_cast<std::size_t>(m)];
        const int rows = conv->patterns[static_cast<std::size_t>(p)].rows;
        const auto& d = patternTracks(*conv, m, p);
        // Track data is stored track after track, each rows long: track 1, row 2 of a 64-row
        // pattern with 5-byte rows starts at (1*64+2)*5 = 330.
        const std::size_t at = (static_cast<std::size_t>(t) * rows + r) * machine.rowBytes;
        return std::vector<int>(d.begin() + static_cast<long>(at), d.begin() + static_cast<long>(at) + machine.rowBytes);
    }
    int masterBpm(int p, int r) const {
        const auto& g = patternGlobals(*conv, 0, p);
        // Master globals take five bytes a row, and the BPM is bytes 2 and 3 of the row, low byte
        // first, so row 1 reads bytes 7 and 8.
        return g[static_cast<std::size_t>(r) * 5 + 2] | g[static_cast<std::size_t>(r) * 5 + 3] << 8;
    }
    // Machine 1's globals are indexed by row alone, one byte per row.
    int subdiv(int p, int r) const { return patternGlobals(*conv, 1, p)[static_cast<std::size_t>(r)]; }

    fs::path folder;
    CancelToken cancel;
    TextLog log;
    // ctx is declared after cancel and log, which it uses, and before conv, which is built on it.
    // Members are destroyed in reverse order, so conv goes first, and cancel and log outlive ctx.
    std::unique_ptr<RunContext> ctx;
    std::unique_ptr<Conversion> conv;
};

// Default options with only dotsplit changed.
inline ConverterOptions withSplit(int dotsplit) {
    ConverterOptions o;
    o.dotsplit = dotsplit;
    return o;
}


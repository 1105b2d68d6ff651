// Importing the samples of MOD files into the wave table through the host.
#include "FakeHost.h"
#include "ImportCommand.h"
#include "ModBuilder.h"
#include "ModImport.h"
#include "TrackerDescription.h"
#include "TrackerMachine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using namespace fakehost;
using tracker::ImportModSamples;
using tracker::ModImportStatus;

// Runs ImportModSamples over a whole buffer against its own FakeHost; Run may be called again on
// the same host, which keeps the waves of earlier runs, and Layer returns layer 0 of a wave
// number.
struct Import {
    FakeHost host;
    tracker::ModImportResult result;
    explicit Import(const std::vector<uint8_t>& file) { Run(file); }
    void Run(const std::vector<uint8_t>& file) { result = ImportModSamples(file.data(), file.size(), host); }
    CWaveLayer& Layer(int wave) { return *host.GetWaveLayer(wave, 0); }
};

TEST(ModImport, SamplesBecomeWavesWithTheirLengthsAndLoops) {
    // Length and loop values are in words as the MOD header holds them; samples, start and end are
    // the expected layer values, one sample per byte, so twice the word counts: the loop 100, 50
    // becomes 200 to 300.
    struct Case { const char* name; int length, loopStart, loopLength; int samples; bool loop; int start, end; };
    // A loop length of one word gives no loop, a loop reaching past the sample is cut at its end
    // (250 + 100 words becomes 500 to 600), and a loop starting past the end gives no loop.
    const Case cases[] = {
        {"long", 0x1000, 0, 0, 8192, false, 0, 8192},
        {"short", 0x0100, 0, 0, 512, false, 0, 512},
        {"loop of one word", 300, 100, 1, 600, false, 0, 600},
        {"loop", 300, 100, 50, 600, true, 200, 300},
        {"loop past the end", 300, 250, 100, 600, true, 500, 600},
        {"loop starting past the end", 300, 400, 10, 600, false, 0, 600},
        {"three words", 3, 0, 0, 6, false, 0, 6},
    };
    std::vector<ModSample> samples;
    for (const Case& c : cases) samples.push_back({c.name, c.length, c.loopStart, c.loopLength, {}});
    auto file = BuildMod(samples);
    Import imp(file);
    ASSERT_EQ(imp.result.status, ModImportStatus::Ok);
    EXPECT_EQ(imp.result.bytesUsed, file.size());
    ASSERT_EQ(imp.result.waveCount, int(std::size(cases)));
    for (int k = 0; k < int(std::size(cases)); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.name);
        int w = imp.result.waves[k];
        EXPECT_EQ(w, k + 1);
        EXPECT_EQ(imp.host.Get(w)->name, std::string(c.name).substr(0, 22));  // names hold 22 characters
        EXPECT_EQ(imp.Layer(w).sampleCount, c.samples);
        EXPECT_EQ((imp.host.LookupWave(w)->flags & WaveFlagLoop) != 0, c.loop);
        EXPECT_EQ(imp.Layer(w).loopStart, c.start);
        EXPECT_EQ(imp.Layer(w).loopEnd, c.end);
    }
}

TEST(ModImport, BytesBecomeTheHighBytesOfTheSamples) {
    auto file = BuildMod({{"s", 4, 0, 0, {0x80, 0x7F, 0xFF, 0x00, 0x01, 0x40, 0xC0, 0x10}}}, 2);
    Import imp(file);
    ASSERT_EQ(imp.result.status, ModImportStatus::Ok);
    // Each byte is read as signed and becomes the high byte: 0x80 gives -128 * 256 = -32768, 0x7F
    // gives 127 * 256 = 32512.
    const int16_t expected[] = {-32768, 32512, -256, 0, 256, 16384, -16384, 4096};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(imp.Layer(1).samples[i], expected[i]) << i;
    // The import locks the song at least once and unlocks it as often as it locked it.
    EXPECT_GT(imp.host.locks, 0);
    EXPECT_EQ(imp.host.lockDepth, 0);
}

TEST(ModImport, TinySamplesLeaveNoWaveAndKeepTheOthersInPlace) {
    // Samples a, b and d hold 0, 2 and 1 words and get no wave; waves keeps the sample index, so
    // c, the third, maps to wave 1 and e, the fifth, to wave 2.
    auto file = BuildMod({{"a", 0, 0, 0, {}}, {"b", 2, 0, 0, {}}, {"c", 8, 0, 0, {}}, {"d", 1, 0, 0, {}}, {"e", 5, 0, 0, {}}});
    Import imp(file);
    ASSERT_EQ(imp.result.status, ModImportStatus::Ok);
    EXPECT_EQ(imp.result.waveCount, 2);
    EXPECT_EQ(imp.result.waves[2], 1);
    EXPECT_EQ(imp.result.waves[4], 2);
    // Sample e's data follows the 4 bytes of b and the 2 bytes of d.
    EXPECT_EQ(imp.Layer(2).samples[0], int16_t(int8_t(4 * 16) * 256));
}

TEST(ModImport, ASecondImportTakesTheNextFreeSlots) {
    auto file = BuildMod({{"a", 8, 0, 0, {}}, {"b", 8, 0, 0, {}}});
    Import imp(file);
    // Slot 4 is taken between the two runs, so after waves 1 and 2 of the first import the second
    // takes 3, skips 4 and takes 5.
    imp.host.AddWave(4, std::vector<int16_t>(10));
    imp.Run(file);
    EXPECT_EQ(imp.result.waves[0], 3);
    EXPECT_EQ(imp.result.waves[1], 5);
    EXPECT_EQ(imp.host.UsedWaves(), 5);
}

TEST(ModImport, AFullWaveTableStopsTheImportAndKeepsWhatWasMade) {
    auto file = BuildMod({{"a", 8, 0, 0, {}}, {"b", 8, 0, 0, {}}, {"c", 8, 0, 0, {}}});
    FakeHost host;
    // Slots 1 to 199 are full, so only wave 200 is free: sample a takes it and b finds none.
    for (int w = 1; w <= 199; ++w) host.AddWave(w, std::vector<int16_t>(4, 7));
    auto result = ImportModSamples(file.data(), file.size(), host);
    EXPECT_EQ(result.status, ModImportStatus::NoFreeWave);
    EXPECT_EQ(result.waveCount, 1);
    EXPECT_EQ(host.Get(200)->name, "a");
    EXPECT_EQ(host.GetWaveLayer(1, 0)->samples[0], 7);  // nothing else was touched
}

TEST(ModImport, AFileThatEndsInsideItsSamplesGivesWhatItHolds) {
    auto file = BuildMod({{"a", 8, 0, 0, {}}, {"b", 8, 0, 0, {}}});
    file.resize(file.size() - 10);  // b keeps 6 of its 16 bytes
    Import imp(file);
    EXPECT_EQ(imp.result.status, ModImportStatus::Truncated);
    EXPECT_EQ(imp.result.bytesUsed, file.size());
    ASSERT_EQ(imp.result.waveCount, 2);
    // The kept bytes follow the builder's pattern for sample index 1, 16 + i; the rest of the
    // layer, made at the header's full length, stays zero.
    EXPECT_EQ(imp.Layer(2).samples[5], int16_t(int8_t(16 + 5) * 256));
    for (int i = 6; i < 16; ++i) EXPECT_EQ(imp.Layer(2).samples[i], 0) << i;
}

TEST(ModImport, FilesTooShortForTheirPatternsMakeNoWave) {
    auto full = BuildMod({{"a", 8, 0, 0, {}}}, 3);
    // The header is 1084 bytes and highest pattern 3 means four patterns of 1024 bytes, so each
    // size stops before the first sample byte, the last one byte short of the patterns' end.
    const size_t sizes[] = {0, 100, 1083, 1084, 1084 + 4 * 1024 - 1};
    for (size_t size : sizes) {
        std::vector<uint8_t> file(full.begin(), full.begin() + long(size));
        Import imp(file);
        EXPECT_EQ(imp.result.status, ModImportStatus::NotAModule) << size;
        EXPECT_EQ(imp.host.UsedWaves(), 0) << size;
    }
}

// ---------------------------------------------------------------------------
// Real modules (Debian package tecnoballz-data)

const std::filesystem::path ModDir = "/usr/share/games/tecnoballz/musics";

std::vector<uint8_t> ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ModImportRealFiles, ModulesImportAndAreReadToTheirLastByte) {
    if (!std::filesystem::exists(ModDir / "area1-game.mod")) GTEST_SKIP() << "tecnoballz-data is not installed";
    const std::pair<const char*, int> known[] = {{"area1-game.mod", 7}, {"high-score.mod", 4},
                                                 {"fridge-in-space_from_reg-zbb.mod", 20}, {"tecnoballz.mod", 11}};
    for (auto [name, waves] : known) {
        SCOPED_TRACE(name);
        auto file = ReadFile(ModDir / name);
        Import imp(file);
        EXPECT_EQ(imp.result.status, ModImportStatus::Ok);
        EXPECT_EQ(imp.result.bytesUsed, file.size());
        EXPECT_EQ(imp.result.waveCount, waves);
        // Each wave holds its header's length, its loop lies inside it, and
        // its last sample is the file's byte at the place the header says.
        size_t offset = 1084 + 1024 * size_t(*std::max_element(file.begin() + 952, file.begin() + 1080) + 1);
        // offset was set past the header and the patterns, counted as the highest entry of the
        // 128-byte order table at 952 plus one; the loop walks all 31 sample headers of 30 bytes
        // from byte 20.
        for (int k = 0; k < 31; ++k) {
            const uint8_t* h = file.data() + 20 + 30 * k;
            // The length is a big-endian word count in header bytes 22 and 23; each word is two
            // one-byte samples.
            int bytes = (h[22] << 8 | h[23]) * 2;
            // A zero in waves means the sample made no wave, but its bytes still advance offset.
            if (int w = imp.result.waves[k]) {
                CWaveLayer& layer = imp.Layer(w);
                EXPECT_EQ(layer.sampleCount, bytes);
                EXPECT_LE(layer.loopEnd, layer.sampleCount);
                EXPECT_LT(layer.loopStart, layer.loopEnd);
                EXPECT_EQ(layer.samples[bytes - 1], int16_t(int8_t(file[offset + bytes - 1]) * 256));
            }
            offset += size_t(bytes);
        }
        // Ending exactly at the file size shows that nothing follows the last sample.
        EXPECT_EQ(offset, file.size());
    }
    for (const auto& entry : std::filesystem::directory_iterator(ModDir)) {
        auto file = ReadFile(entry.path());
        Import imp(file);
        // Every file is imported; only those longer than 1084 bytes and tagged M.K. at 1080 must
        // import fully, the others carry no expectation on the result.
        bool tagged = file.size() > 1084 && std::memcmp(file.data() + 1080, "M.K.", 4) == 0;
        if (tagged) {
            EXPECT_EQ(imp.result.status, ModImportStatus::Ok) << entry.path();
            EXPECT_EQ(imp.result.bytesUsed, file.size()) << entry.path();
        }
    }
}

TEST(ModImportRealFiles, CutAndForeignFilesFailCleanly) {
    if (!std::filesystem::exists(ModDir / "area1-game2.mod")) GTEST_SKIP() << "tecnoballz-data is not installed";
    {
        auto file = ReadFile(ModDir / "area1-game2.mod");  // not a MOD at all
        Import imp(file);
        EXPECT_EQ(imp.result.status, ModImportStatus::NotAModule);
        EXPECT_EQ(imp.host.UsedWaves(), 0);
    }
    {
        auto file = ReadFile(ModDir / "area1-game.mod");
        // Truncated here shows that the cut falls inside the sample data, past the header and
        // patterns.
        file.resize(file.size() / 2);
        Import imp(file);
        EXPECT_EQ(imp.result.status, ModImportStatus::Truncated);
        EXPECT_EQ(imp.result.bytesUsed, file.size());
    }
    {
        auto file = ReadFile(ModDir / "area1-game.mod");
        // 1000 bytes is short of the 1084-byte header.
        file.resize(1000);
        Import imp(file);
        EXPECT_EQ(imp.result.status, ModImportStatus::NotAModule);
        EXPECT_EQ(imp.host.UsedWaves(), 0);
    }
}

// ---------------------------------------------------------------------------
// The command

std::string g_dialogPath;
// Answers the machine's file dialog through a plain function pointer, so its path comes from
// g_dialogPath: empty means cancel and returns false, otherwise the path is copied with snprintf,
// cut to size.
bool FakeDialog(const char*, const char* filter, char* path, int size) {
    EXPECT_STREQ(filter, "Sound/Noise/Pro-Tracker Modules (*.mod *.MOD)");
    if (g_dialogPath.empty()) return false;
    std::snprintf(path, size_t(size), "%s", g_dialogPath.c_str());
    return true;
}

TEST(ImportModuleCommand, RunsThroughTheHostsFileDialog) {
    tracker::CTrackerMachine machine;
    OfflinePlayer player(machine, tracker::TrackerDescription);
    auto path = std::filesystem::temp_directory_path() / "quom-tracker-import-test.mod";
    {
        auto file = BuildMod({{"kick", 8, 0, 0, {}}});
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), long(file.size()));
    }
    machine.RunCommand(0);  // no dialog lent yet: nothing happens
    EXPECT_EQ(player.host.UsedWaves(), 0);

    tracker::SetImportFileDialog(FakeDialog);
    g_dialogPath.clear();
    machine.RunCommand(0);  // cancelled
    EXPECT_EQ(player.host.UsedWaves(), 0);

    g_dialogPath = path.string();
    machine.RunCommand(0);
    EXPECT_EQ(player.host.UsedWaves(), 1);
    EXPECT_TRUE(player.host.messages.empty());
    // Command 1 does not import: the wave count stays at 1.
    machine.RunCommand(1);
    EXPECT_EQ(player.host.UsedWaves(), 1);

    // A path to a missing file gets past the dialog and ends in one message to the host instead of
    // a wave.
    g_dialogPath = (std::filesystem::temp_directory_path() / "quom-no-such-file.mod").string();
    machine.RunCommand(0);
    ASSERT_EQ(player.host.messages.size(), 1u);
    EXPECT_EQ(player.host.messages[0], "Import Module: the file could not be read.");
    // The dialog hook is global, so it is reset before the test ends, and the temporary module is
    // deleted.
    tracker::SetImportFileDialog(nullptr);
    std::filesystem::remove(path);
}

}  // namespace

// Loading and saving a song of about 50 MB of wave samples, each timed
// against moving the same bytes with plain file I/O in the same run and the
// same folder.
//
// Like with like: a save writes a temporary beside the target, syncs it to
// disk, closes it, renames it over the target and syncs the folder, so the
// plain write does exactly that with the song file's bytes. A load reads the
// file the last save left (warm in the page cache), so the plain read reads
// that same file into a fresh buffer.
//
// Each iteration does the song file operation and its plain counterpart, in
// alternating order; the benchmark's own time is the song file operation's.
#include "graph/MasterMachine.h"
#include "song/Song.h"
#include "songfile/SongDocumentIo.h"
#include "wave/WaveTable.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int WaveCount = 5;
constexpr int LayersPerWave = 2;
constexpr int SamplesPerLayer = 2'500'000;  // 5 waves x 2 layers x 5 MB = 50 MB of samples
constexpr int Rounds = 8;                   // per benchmark: keeps a brief run short

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct MasterOnly : CMachineTypeFinder {
    const CMachineType* FindMachineType(std::string_view name) const override
    {
        return name == MasterTypeName ? &MasterMachineType() : nullptr;
    }
};

struct QuietUi : CSongFileUi {
    std::string lastMessage;
    void ShowMessage(const std::string& text) override { lastMessage = text; }
};

void Check(bool ok, const std::string& what)
{
    if (!ok)
        throw std::runtime_error(what);
}

// The master and a handful of large waves of noise-like samples.
void BuildSong(CSong& song)
{
    Check(song.OnNewDocument(), "new document");
    CWaveTable& table = song.GetWaveTable();
    uint32_t seed = 12345;
    for (int w = 0; w < WaveCount; ++w) {
        const std::string name = "Wave " + std::to_string(w + 1);
        Check(table.AllocWave(w, SamplesPerLayer, name.c_str()), "alloc wave");
        CWave& wave = *table.Wave(w);
        for (int l = 0; l < LayersPerWave; ++l) {
            if (l > 0)
                Check(wave.AddLayer(wavelimits::RootNoteC4 + 12 * l, SamplesPerLayer), "add layer");
            int16_t* samples = wave.Layer(l)->samples;
            for (int i = 0; i < SamplesPerLayer; ++i) {
                seed = seed * 1664525u + 1013904223u;
                samples[i] = static_cast<int16_t>(seed >> 16);
            }
        }
    }
}

// A folder of its own under TMPDIR (or /tmp), removed at exit.
struct ScratchFolder {
    std::string path;
    ScratchFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/quom-songbench-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        Check(mkdtemp(name.data()) != nullptr, "mkdtemp");
        path = name.data();
    }
    ~ScratchFolder()
    {
        for (const char* f : {"/song.qsx", "/plain.bin", "/.plain.bin.tmp"})
            unlink((path + f).c_str());
        rmdir(path.c_str());
    }
    std::string File(const char* name) const { return path + "/" + name; }
};

void SyncFolder(const std::string& folder)
{
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// What a save does to the disk, with bytes already in hand.
void PlainWrite(const ScratchFolder& folder, const std::vector<uint8_t>& bytes)
{
    const std::string temp = folder.File(".plain.bin.tmp");
    FILE* f = std::fopen(temp.c_str(), "wb");
    Check(f != nullptr, "open plain temp");
    Check(std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size(), "fwrite");
    Check(std::fflush(f) == 0 && fsync(fileno(f)) == 0, "sync");
    Check(std::fclose(f) == 0, "fclose");
    Check(std::rename(temp.c_str(), folder.File("plain.bin").c_str()) == 0, "rename");
    SyncFolder(folder.path);
}

// The whole file into a fresh buffer, as a load fills fresh sample buffers.
size_t PlainRead(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    Check(fd >= 0, "open for reading");
    struct stat st {};
    Check(fstat(fd, &st) == 0, "fstat");
    const size_t size = static_cast<size_t>(st.st_size);
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[size]);
    size_t done = 0;
    while (done < size) {
        const ssize_t got = read(fd, buffer.get() + done, size - done);
        Check(got > 0, "read");
        done += static_cast<size_t>(got);
    }
    close(fd);
    benchmark::DoNotOptimize(buffer.get());
    return done;
}

std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    Check(f != nullptr, "open song file");
    uint8_t chunk[1 << 16];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    return bytes;
}

// Built once for both benchmarks: the song, its file and the file's bytes.
struct Fixture {
    MasterOnly types;
    CSong song{&types};
    CSong loaded{&types};
    ScratchFolder folder;
    std::string songPath = folder.File("song.qsx");
    std::vector<uint8_t> fileBytes;
    QuietUi ui;

    Fixture()
    {
        BuildSong(song);
        Check(loaded.OnNewDocument(), "new document");
        Check(SaveSongDocument(song, songPath, ui), "first save: " + ui.lastMessage);
        fileBytes = ReadAll(songPath);
    }
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void SetCounters(benchmark::State& state, const char* song, const char* plain, const char* ratio, double songSeconds,
                 double plainSeconds, int rounds, size_t bytes)
{
    state.counters[song] = songSeconds / rounds * 1e3;
    state.counters[plain] = plainSeconds / rounds * 1e3;
    state.counters[ratio] = plainSeconds > 0 ? songSeconds / plainSeconds : 0;
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * rounds);
}

void SongLoad(benchmark::State& state)
{
    Fixture& f = Shared();
    double songSeconds = 0, plainSeconds = 0;
    int rounds = 0;
    for (auto _ : state) {
        const bool plainFirst = rounds % 2 == 1;
        double plain = 0;
        if (plainFirst) {
            const auto t = Clock::now();
            PlainRead(f.songPath);
            plain = Seconds(Clock::now() - t);
        }
        const auto t0 = Clock::now();
        const bool ok = OpenSongDocument(f.loaded, f.songPath, f.ui);
        const double load = Seconds(Clock::now() - t0);
        if (!ok) {
            state.SkipWithError(("load failed: " + f.ui.lastMessage).c_str());
            return;
        }
        if (!plainFirst) {
            const auto t = Clock::now();
            PlainRead(f.songPath);
            plain = Seconds(Clock::now() - t);
        }
        songSeconds += load;
        plainSeconds += plain;
        ++rounds;
        state.SetIterationTime(load);
    }
    SetCounters(state, "ms_per_load", "ms_per_plain_read", "load_ratio", songSeconds, plainSeconds, rounds,
                f.fileBytes.size());
}

void SongSave(benchmark::State& state)
{
    Fixture& f = Shared();
    double songSeconds = 0, plainSeconds = 0;
    int rounds = 0;
    for (auto _ : state) {
        const bool plainFirst = rounds % 2 == 1;
        double plain = 0;
        if (plainFirst) {
            const auto t = Clock::now();
            PlainWrite(f.folder, f.fileBytes);
            plain = Seconds(Clock::now() - t);
        }
        const auto t0 = Clock::now();
        const bool ok = SaveSongDocument(f.song, f.songPath, f.ui);
        const double save = Seconds(Clock::now() - t0);
        if (!ok) {
            state.SkipWithError(("save failed: " + f.ui.lastMessage).c_str());
            return;
        }
        if (!plainFirst) {
            const auto t = Clock::now();
            PlainWrite(f.folder, f.fileBytes);
            plain = Seconds(Clock::now() - t);
        }
        songSeconds += save;
        plainSeconds += plain;
        ++rounds;
        state.SetIterationTime(save);
    }
    SetCounters(state, "ms_per_save", "ms_per_plain_write", "save_ratio", songSeconds, plainSeconds, rounds,
                f.fileBytes.size());
}

}  // namespace

// Targets: a load at most twice a plain read, a save at most twice a plain write.
BENCHMARK(SongLoad)->UseManualTime()->Iterations(Rounds)->Unit(benchmark::kMillisecond);
BENCHMARK(SongSave)->UseManualTime()->Iterations(Rounds)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

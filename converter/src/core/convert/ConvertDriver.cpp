#include "core/convert/ConvertDriver.h"

#include "core/ByteIO.h"
#include "core/convert/ModuleReader.h"
#include "core/convert/OutsideProgram.h"
#include "core/convert/SongWriter.h"
#include "core/song/SongMerge.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace m2quom {

namespace fs = std::filesystem;

namespace {

// Largest model the set-up allocates: bounded counts keep it far below.
constexpr std::size_t kMaxModelBytes = std::size_t{512} << 20;

std::string lowerExtension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return ext;
}

void resetConversion(Conversion& c) {
    for (int i = 0; i < kOrderEntries; ++i)
        c.orders[static_cast<std::size_t>(i)] = ConvOrder{i, 0};
    for (int i = 0; i < 256; ++i)
        c.sampleMap[static_cast<std::size_t>(i)] = i;
}

// Gives each instrument its tracks and machine after the counting read.
void countInstrumentTracks(Conversion& c, InputBytes& in) {
    RunLog& log = c.ctx.log;
    for (ConvInstrument& ins : c.instruments)
        ins.channelMap.assign(static_cast<std::size_t>(c.channels), 0);
    c.channelInstrument.assign(static_cast<std::size_t>(c.patternCount) * static_cast<std::size_t>(c.channels), 0);
    log.printf("\n");
    log.printf("\nAdditional pass (to get number of tracks for instruments):\n");
    c.counting = true;
    read_module(c, in);
    c.counting = false;
    c.removed = 0;
    for (int i = 0; i < c.instrumentCount; ++i) {
        ConvInstrument& ins = c.instruments[static_cast<std::size_t>(i)];
        int tracks = 0;
        for (auto& slot : ins.channelMap)
            if (slot != 0)
                slot = static_cast<std::uint8_t>(++tracks);
        ins.trackCount = tracks;
        if (tracks == 0) {
            ins.machine = 0;
            ++c.removed;
            --c.machineCount;
        } else {
            ins.machine = i - c.removed + 1;
            c.instruments[static_cast<std::size_t>(ins.machine - 1)].machineInstrument = i;
        }
        log.printf("\ninstr:%d->mach:%d, tracks: %d", i, ins.machine, tracks);
    }
}

void setUpModel(Conversion& c) {
    RunLog& log = c.ctx.log;
    const MachineCatalogEntry& g = *c.generator;
    c.currentInstrument.assign(static_cast<std::size_t>(c.channels), 0);
    c.previousInstrument.assign(static_cast<std::size_t>(c.channels), 0);
    c.machines.assign(static_cast<std::size_t>(c.machineCount), ConvMachine{});
    std::size_t total = 0;
    const std::size_t patterns = static_cast<std::size_t>(c.patternCount);

    ConvMachine& master = c.machines[0];
    master.type = kMachineMaster;
    master.rowBytes = 4;
    master.globalBytes = 5;
    master.tracks = c.machineCount - 1;
    for (int k = 1; k < c.machineCount; ++k) {
        ConvMachine& m = c.machines[static_cast<std::size_t>(k)];
        m.type = kMachineGenerator;
        m.rowBytes = c.alternateGenerator() ? g.trackBytes : 5;
        m.globalBytes = c.alternateGenerator() ? g.globalBytes : 1;
        m.tracks = c.tracksPerMachine;
        if (c.options.dotsplit == 2) {
            const int i = c.instruments[static_cast<std::size_t>(k - 1)].machineInstrument;
            m.tracks = i >= 0 ? c.instruments[static_cast<std::size_t>(i)].trackCount : 0;
        }
        if (m.tracks > g.maxTracks) {
            log.force = 1;
            log.printf("%s allows ony %d channels,sorry!", g.libraryName.c_str(), g.maxTracks);
            c.fatal(" too many channels");
        }
    }
    for (const ConvMachine& m : c.machines) {
        std::size_t rows = 0;
        for (const ConvPattern& p : c.patterns)
            rows += static_cast<std::size_t>(p.rows);
        total += rows * (static_cast<std::size_t>(std::max(m.tracks, 0)) * m.rowBytes + m.globalBytes + 1);
    }
    if (total > kMaxModelBytes)
        c.fatal("the module is too large to convert");

    for (int k = 0; k < c.machineCount; ++k) {
        ConvMachine& m = c.machines[static_cast<std::size_t>(k)];
        m.used.assign(patterns, 0);
        m.trackData.resize(patterns);
        m.globalData.resize(patterns);
        for (std::size_t p = 0; p < patterns; ++p) {
            const std::size_t rows = static_cast<std::size_t>(c.patterns[p].rows);
            c.patterns[p].playedRows = c.patterns[p].rows;
            c.patterns[p].startRow = 0;
            if (k == 0) {
                m.trackData[p].assign(rows * m.tracks * 4, 0xFF);
                m.globalData[p].assign(rows * 5, 0xFF);
                continue;
            }
            m.trackData[p].assign(rows * m.tracks * m.rowBytes, 0);
            if (k == 1 && m.globalBytes > 0) {
                m.globalData[p].assign(rows * m.globalBytes, 0);
                if (c.alternateGenerator())
                    for (std::size_t r = 0; r < rows; ++r)
                        for (int b = 0; b < m.globalBytes; ++b)
                            m.globalData[p][r * m.globalBytes + b] =
                                static_cast<std::size_t>(b) < g.secondDefaults.size() ? g.secondDefaults[b] : 0;
            }
            c.curMachine = k;
            c.curPattern = static_cast<int>(p);
            for (int t = 0; t < m.tracks; ++t)
                for (std::size_t r = 0; r < rows; ++r) {
                    c.curTrack = t;
                    c.curRow = static_cast<int>(r);
                    put_pattern_cell(c, 0, 0, 0xFF, 0, 0);
                }
        }
    }
}

std::vector<std::uint8_t> readWholeFile(const std::string& path, Conversion& c) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        c.fatal("Can't open inputfile");
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

} // namespace

InputKind inputKindOf(const std::string& path) {
    const std::string ext = lowerExtension(path);
    if (ext == ".mid" || ext == ".midi")
        return InputKind::Midi;
    if (ext == ".s3m")
        return InputKind::S3m;
    if (ext == ".it")
        return InputKind::It;
    if (ext == ".mod")
        return InputKind::Mod;
    if (ext == ".xm")
        return InputKind::Xm;
    if (ext == ".qsn")
        return InputKind::SongWithoutWaves;
    if (ext == ".qsx")
        return InputKind::SongWithWaves;
    if (ext == ".xi")
        return InputKind::Xi;
    return InputKind::Module;
}

std::vector<std::uint8_t> convertModuleBytes(Conversion& c, std::vector<std::uint8_t> bytes) {
    RunLog& log = c.ctx.log;
    const MachineCatalog& catalog = c.ctx.catalog;
    c.generatorIndex = c.options.dopfun + 1;
    c.generator = &catalog.require(c.generatorIndex, log);
    if (c.alternateGenerator()) {
        log.printf("\nUsing alternate machine number %d: %s\n", c.options.dopfun, c.generator->libraryName.c_str());
        if (c.generator->type != kMachineGenerator)
            c.fatal("Alternate Machine is no generator!");
    }
    c.noWaveSection = c.options.dowave == 1;
    resetConversion(c);
    InputBytes in(std::move(bytes));
    for (c.pass = 0; c.pass < 2; ++c.pass) {
        c.ctx.cancel.check();
        log.force = 1;
        log.printf(c.pass == 0 ? "\nFirst pass:\n" : "\nSecond pass:\n");
        read_module(c, in);
        if (c.pass == 1)
            break;
        if (c.options.dotsplit == 2)
            countInstrumentTracks(c, in);
        setUpModel(c);
    }
    return write_song(c);
}

namespace {

void logProgramOutput(RunLog& log, const ProgramRun& run) {
    if (!run.output.empty())
        log.printf("\n%.200s", run.output.c_str());
}

[[noreturn]] void programMissing(Conversion& c, const char* message, const std::string& program,
                                 const char* key) {
    c.ctx.log.force = 1;
    c.ctx.log.printf("\n(no program '%s' found; name it with %s= in the options file)", program.c_str(), key);
    c.fatal(message);
}

// The IT module as an XM, made by the outside program from a copy in the
// run's own folder, so that no file beside the module is read or replaced.
std::vector<std::uint8_t> itAsXm(Conversion& c, const std::string& input, const PrivateFolder& folder) {
    const fs::path copy = folder.path() / fs::path(input).filename();
    std::error_code ec;
    if (!fs::copy_file(input, copy, fs::copy_options::overwrite_existing, ec))
        c.fatal("Can't open inputfile");
    const std::string& program = c.options.it2xm;
    const ProgramRun run = runProgram(program, {copy.string(), "/WC"}, folder.path(), c.ctx.cancel);
    if (!run.started)
        programMissing(c, "Error running it2xm!", program, "it2xm");
    logProgramOutput(c.ctx.log, run);
    if (run.status != 0) {
        c.ctx.log.force = 1;
        c.ctx.log.printf("\nit2xm returned with errorcode: %d", run.status);
        c.fatal("\nProbably wrong IT-format, try to save as v2.xx, not 2.14+");
    }
    fs::path xm = copy;
    xm.replace_extension(".xm");
    if (!fs::exists(xm))
        c.fatal("it2xm produced no " + xm.filename().string());
    return readWholeFile(xm.string(), c);
}

// The MIDI file as an XM made by the outside program.
std::vector<std::uint8_t> midiAsXm(Conversion& c, const std::string& input, const PrivateFolder& folder) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(input, ec);
    if (!fs::exists(absolute))
        c.fatal("Can't open inputfile");
    const std::string& program = c.options.easyxmid;
    const ProgramRun run =
        runProgram(program, {absolute.string(), "mid2quom.xm", "4", "10"}, folder.path(), c.ctx.cancel);
    if (!run.started)
        programMissing(c, "Error running EasyXMid", program, "easyxmid");
    logProgramOutput(c.ctx.log, run);
    const fs::path xm = folder.path() / "mid2quom.xm";
    if (!fs::exists(xm))
        c.fatal("EasyXMid produced no mid2quom.xm");
    return readWholeFile(xm.string(), c);
}

} // namespace

bool convert_file(RunContext& ctx, const std::string& input, const std::string& output) {
    ctx.resetRunState();
    Conversion c(ctx);
    c.inputName = input;
    const InputKind kind = inputKindOf(input);
    std::optional<PrivateFolder> folder;
    std::vector<std::uint8_t> bytes;
    bool haveBytes = false;
    switch (kind) {
    case InputKind::Midi:
        c.midi = true;
        c.sourceName = input;
        if (!c.options.domidi_ext)
            c.fatal("MIDI files are converted by this version only through the outside converter (extern Conversion)");
        folder.emplace();
        bytes = midiAsXm(c, input, *folder);
        c.inputName = "mid2quom.xm";
        haveBytes = true;
        break;
    case InputKind::It: {
        c.it = true;
        c.sourceName = input;
        folder.emplace();
        bytes = itAsXm(c, input, *folder);
        fs::path shown(input);
        shown.replace_extension(".xm");
        c.inputName = shown.string();
        haveBytes = true;
        break;
    }
    case InputKind::Xi:
        c.fatal("XI instruments are not converted by this version");
    case InputKind::SongWithoutWaves:
    case InputKind::SongWithWaves:
        list_song_file(ctx, input);
        return false;
    case InputKind::S3m:
        c.s3m = true;
        break;
    case InputKind::Mod:
        c.mod = true;
        // MOD songs get no XI files to load their waves back from.
        if (c.options.dowave == 1)
            c.options.dowave = 0;
        break;
    default:
        break;
    }
    if (!haveBytes)
        bytes = readWholeFile(input, c);
    ctx.loadCatalog();
    std::optional<ByteWriter> out;
    if (!c.s3m) {
        out.emplace(output, &ctx.cancel);
        if (!out->isOpen())
            c.fatal("Can't open outputfile");
    }
    const std::vector<std::uint8_t> song = convertModuleBytes(c, std::move(bytes));
    ctx.log.force = 1;
    ctx.log.printf("\nWriting QUOM output %s \n", output.c_str());
    if (!out)
        return false;
    out->write_bytes(song.data(), song.size());
    if (!out->keep())
        c.fatal("Can't write outputfile");
    return true;
}

} // namespace m2quom

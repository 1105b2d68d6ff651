/*
 * Turns one input path into a song file. The extension picks the kind of input. IT input, and MIDI
 * input when domidi_ext is set, first goes through an outside program that writes an XM into a
 * private folder; that XM is then read. Every other input's bytes are read directly. XI,
 * internally read MIDI and module bytes each go to their own converter. Module conversion reads
 * the bytes once to build the model with setUpModel, then again to convert, and write_song makes
 * the bytes that convert_file writes out. Song files are only listed, and S3m input is converted
 * but never written.
 */
#include "core/convert/ConvertDriver.h"

#include "core/ByteIO.h"
#include "core/convert/InstrumentFiles.h"
#include "core/convert/ModelSetUp.h"
#include "core/convert/ModuleReader.h"
#include "core/convert/OutsideProgram.h"
#include "core/convert/SongWriter.h"
#include "core/midi/MidiConvert.h"
#include "core/song/SongListing.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace m2quom {

namespace fs = std::filesystem;

namespace {

std::string lowerExtension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    // Each char goes through unsigned char so that tolower never sees a negative value, and ".XM"
    // matches ".xm".
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char ch) { return std::tolower(ch); });
    return ext;
}

// Gives each instrument its tracks and machine after the counting read.
void countInstrumentTracks(Conversion& c, InputBytes& in) {
    // The read with counting set marks, in each instrument's channelMap, the channels it plays on;
    // those marks are renumbered here into tracks.
    RunLog& log = c.ctx.log;
    for (ConvInstrument& ins : c.instruments)
        ins.channelMap.assign(static_cast<std::size_t>(c.channels), 0);
    // Zeroed before the counting read so that nothing from the first pass remains in the pattern x
    // channel table.
    c.channelInstrument.assign(static_cast<std::size_t>(c.patternCount) * static_cast<std::size_t>(c.channels), 0);
    log.printf("\n");
    log.printf("\nAdditional pass (to get number of tracks for instruments):\n");
    c.counting = true;
    read_module(c, in);
    c.counting = false;
    // Starts at 0 so that machine numbers are computed from this loop alone.
    c.removed = 0;
    for (int i = 0; i < c.instrumentCount; ++i) {
        ConvInstrument& ins = c.instruments[static_cast<std::size_t>(i)];
        int tracks = 0;
        // Used channels get tracks 1, 2, ... in channel order: marks on channels 0 and 2 of 4 give
        // {1,0,2,0} and a trackCount of 2.
        for (auto& slot : ins.channelMap)
            if (slot != 0)
                slot = static_cast<std::uint8_t>(++tracks);
        ins.trackCount = tracks;
        // An instrument with no tracks gets no machine, and the song loses one. The machines that
        // follow close the gap: if instrument 0 is unused and instrument 1 is used, removed is 1,
        // instrument 1 gets machine 1, and instruments[0].machineInstrument becomes 1.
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

std::vector<std::uint8_t> readWholeFile(const std::string& path, Conversion& c) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        c.fatal("Can't open inputfile");
    // Room for the whole file first, so that a file too large for memory
    // is told by its size.
    std::vector<std::uint8_t> bytes;
    std::error_code ec;
    // Where the size can't be found, nothing is reserved, and the bytes are counted after the read
    // instead of taken beforehand.
    const std::uintmax_t size = fs::file_size(path, ec);
    if (!ec && size <= bytes.max_size()) {
        const std::size_t room = static_cast<std::size_t>(size);
        c.ctx.memory.take(room, c.ctx.log, [&] { bytes.reserve(room); });
    }
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (ec)
        c.ctx.memory.count(bytes.size());
    return bytes;
}

} // namespace

// Any extension not listed is handed to the module reader as a plain module.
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

std::vector<std::uint8_t> convertModuleBytes(Conversion& c, std::span<const std::uint8_t> bytes) {
    RunLog& log = c.ctx.log;
    chooseGenerator(c);
    // A dowave of 1 asks for a song without its wave section.
    c.noWaveSection = c.options.dowave == 1;
    resetOrders(c);
    InputBytes in(bytes);
    // Pass 0 reads the module, optionally does the counting read, and sets up the model. Pass 1
    // converts and breaks out, so setUpModel runs only once. The cancel check lets a long
    // conversion stop between passes.
    for (c.pass = 0; c.pass < 2; ++c.pass) {
        c.ctx.cancel.check();
        log.force = 1;
        log.printf(c.pass == 0 ? "\nFirst pass:\n" : "\nSecond pass:\n");
        read_module(c, in);
        if (c.pass == 1)
            break;
        // The extra counting read, which splits tracks per instrument, runs only when dotsplit is
        // 2.
        if (c.options.dotsplit == 2)
            countInstrumentTracks(c, in);
        setUpModel(c);
    }
    return write_song(c);
}

std::vector<std::uint8_t> convertXiBytes(Conversion& c, std::span<const std::uint8_t> bytes) {
    c.xi = true;
    c.noWaveSection = c.options.dowave == 1;
    // An XI input becomes a song of one master machine with no patterns: 4 bytes a row, 5 global
    // bytes and no tracks.
    c.machineCount = 1;
    c.songLength = 1;
    c.patternCount = 0;
    c.tracksPerMachine = 0;
    c.patterns.clear();
    c.machines.assign(1, ConvMachine{});
    ConvMachine& master = c.machines[0];
    master.type = kMachineMaster;
    master.rowBytes = 4;
    master.globalBytes = 5;
    master.tracks = 0;
    c.ctx.log.printf("\nConverting XI file %s:", c.inputName.c_str());
    InputBytes in(bytes);
    load_instrument_files(c, &in);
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
    // The copy keeps the input's file name, so the program's XM is expected in the same folder
    // under that name with an .xm extension.
    const fs::path copy = folder.path() / fs::path(input).filename();
    std::error_code ec;
    if (!fs::copy_file(input, copy, fs::copy_options::overwrite_existing, ec))
        c.fatal("Can't open inputfile");
    const std::string& program = c.options.it2xm;
    const ProgramRun run = runProgram(program, {copy.string(), "/WC"}, folder.path(), c.ctx.cancel);
    if (!run.started)
        programMissing(c, "Error running it2xm!", program, "it2xm");
    logProgramOutput(c.ctx.log, run);
    // A program that started but returned nonzero stops the run after its output has been logged.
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
    // An absolute path is passed because the program runs with the private folder as its working
    // directory. The XM it writes there always has the same name.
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
    // Run state is reset and a fresh Conversion is made, so each input starts with nothing of the
    // last one.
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
        // Without domidi_ext the MIDI bytes are read below and converted by the converter's own
        // MIDI reader.
        if (!c.options.domidi_ext)
            break;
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
        // The log shows the IT's own name with the extension the converted file has.
        c.inputName = shown.string();
        haveBytes = true;
        break;
    }
    case InputKind::Xi:
        c.xi = true;
        break;
    case InputKind::SongWithoutWaves:
    case InputKind::SongWithWaves:
        // Song files are listed, not converted, and no output is written.
        list_song_file(ctx, input);
        return false;
    case InputKind::S3m:
        c.s3m = true;
        break;
    case InputKind::Mod:
        c.mod = true;
        break;
    default:
        break;
    }
    if (!haveBytes)
        bytes = readWholeFile(input, c);
    ctx.loadCatalog();
    std::optional<ByteWriter> out;
    // The output is opened before converting, so an output that can't be opened fails before the
    // work is done. S3m input gets none.
    if (!c.s3m) {
        out.emplace(output, &ctx.cancel);
        if (!out->isOpen())
            c.ctx.log.fatal("Can't open outputfile", out->reason());
    }
    // MIDI goes to the module converter only when the outside program has already turned it into
    // an XM.
    const std::vector<std::uint8_t> song = c.xi                          ? convertXiBytes(c, bytes)
                                           : c.midi && !c.options.domidi_ext ? convertMidiBytes(c, bytes)
                                                                             : convertModuleBytes(c, bytes);
    ctx.log.force = 1;
    ctx.log.printf("\nWriting QUOM output %s \n", output.c_str());
    // With no output open (S3m), the converted song is dropped and false is returned.
    if (!out)
        return false;
    out->write_bytes(song.data(), song.size());
    // keep() has to succeed for the written file to count; a failure stops the run with its
    // reason.
    if (!out->keep())
        c.ctx.log.fatal("Can't write outputfile", out->reason());
    if (const std::string notice = out->notice(); !notice.empty()) {
        ctx.log.force = 1;
        ctx.log.printf("%s\n", notice.c_str());
    }
    return true;
}

} // namespace m2quom

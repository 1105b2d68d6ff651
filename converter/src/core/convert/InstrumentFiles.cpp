/*
 * Names, finds and loads the XI instrument files of a conversion. instrumentFile builds each
 * instrument's name by string concatenation onto the options' XI folder, onDisk puts a relative
 * name under the run's work folder, and readFile reads it whole under a size cap.
 * load_instrument_files takes over c.pass, runs read_xm_instruments over every file on pass 0 and
 * then pass 1, and puts the caller's pass back afterwards. makeXiFolder creates the folder at most
 * once per conversion, remembered in c.xiFolderMade.
 */
#include "core/convert/InstrumentFiles.h"

#include "core/convert/WaveData.h"
#include "core/convert/XmInstruments.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

namespace m2quom {

namespace fs = std::filesystem;

namespace {

// More than any instrument a song can hold: its samples are bounded far below.
constexpr std::uintmax_t kMaxInstrumentFileBytes = std::uintmax_t{1} << 30;

// Masks to the low byte, so the result is always two lowercase hex digits: 300 is 0x12C, which
// gives "2c". Eight bytes hold the two digits and the terminator.
std::string hex2(int n) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02x", n & 0xFF);
    return buf;
}

// The part of a path's file name before its first '.'.
std::string baseName(const std::string& path) {
    std::string name = path;
    // Both separators count. A name with no '.' is kept whole, because find gives npos and
    // substr(0, npos) takes everything.
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    return name.substr(0, name.find('.'));
}

bool readFile(const fs::path& path, std::vector<std::uint8_t>& bytes) {
    std::error_code ec;
    // When file_size fails it returns the largest uintmax_t and sets ec, so an unreadable size
    // fails both the cap test and the ec test.
    if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) > kMaxInstrumentFileBytes || ec)
        return false;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    // Reaching the end sets eof and fail, which is expected here. Only bad() means the read itself
    // went wrong.
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

} // namespace

fs::path xiFolder(const Conversion& c) { return onDisk(c, c.options.xi_dir); }

void makeXiFolder(Conversion& c) {
    // Later calls do nothing, so the folder is made and checked at most once.
    if (c.xiFolderMade)
        return;
    const fs::path dir = xiFolder(c);
    std::error_code ec;
    fs::create_directories(dir, ec);
    // create_directories gives no success for a folder that already exists, so the test afterwards
    // asks whether a folder is there at all.
    if (!fs::is_directory(dir, ec))
        c.fatal("Can't create the XI-Directory " + dir.string());
    c.xiFolderMade = true;
}

std::string instrumentFile(const Conversion& c, int index) {
    if (c.xi)
        return c.inputName;
    std::string name;
    // MIDI names: without dopchange the file is picked by channel, e.g. index 9 gives "gmc_0a".
    // With dopchange slot 0 is "gmp_00" and every other slot is named by its wave number plus one.
    if (c.midiRead) {
        if (!c.options.dopchange)
            name = "gmc_" + hex2(index + 1);
        else if (index == 0)
            name = "gmp_00";
        else
            name = "gmp_" + hex2(c.instruments[static_cast<std::size_t>(index)].waveNumber + 1);
    } else {
        // The whole name, so that modules whose names begin alike keep
        // their instruments apart.
        name = baseName(c.sourceName.empty() ? c.inputName : c.sourceName) + hex2(index);
    }
    // Plain concatenation, so whatever separator ends the xi_dir string decides where the name
    // lands.
    return c.options.xi_dir + name + ".xi";
}

fs::path onDisk(const Conversion& c, const std::string& file) {
    const fs::path path(file);
    return path.is_absolute() ? path : c.ctx.paths.workFolder / path;
}

void load_instrument_files(Conversion& c, InputBytes* xiInput) {
    if (c.options.dowave == 0)
        return;
    RunLog& log = c.ctx.log;
    // An XI input has one instrument and channel mode has 16. With dopchange, the instrumentsUsed
    // set before this call is kept.
    if (c.xi)
        c.instrumentsUsed = 1;
    else if (!c.options.dopchange)
        c.instrumentsUsed = 16;
    c.instrumentCount = c.instrumentsUsed;
    c.instruments.resize(static_cast<std::size_t>(c.instrumentCount));
    const int pass = c.pass;
    // Every file is read twice, once per pass, because read_xm_instruments acts according to
    // c.pass.
    for (c.pass = 0; c.pass < 2; ++c.pass) {
        // The wave data exists even when no instrument file opens, so the
        // song still gets its (empty) wave section.
        if (c.pass == 1 && c.options.dowave == 2)
            beginWaveData(c);
        for (int i = 0; i < c.instrumentsUsed; ++i) {
            // The drum slot 0 is skipped when the song has no drum notes.
            if (c.midiRead && c.options.dopchange && i == 0 && !c.drumNotes)
                continue;
            if (c.xi) {
                // Rewound for each pass, since the instrument is read from the start of the input.
                xiInput->seek(0);
                read_xm_instruments(c, *xiInput, i);
                continue;
            }
            const std::string path = instrumentFile(c, i);
            std::vector<std::uint8_t> bytes;
            if (!readFile(onDisk(c, path), bytes)) {
                // Reported on pass 0 only, so a missing file appears in the log once, not twice.
                if (c.pass == 0) {
                    log.force = 1;
                    log.printf("\nCan't open XI-file %s", path.c_str());
                }
                continue;
            }
            if (c.pass == 1) {
                if (!c.options.dopchange)
                    c.instruments[static_cast<std::size_t>(i)].waveNumber = i + 1;
                log.printf("\nInstrument %d  (%s)", i, path.c_str());
            }
            InputBytes in(bytes);
            read_xm_instruments(c, in, i);
        }
    }
    c.pass = pass;
}

} // namespace m2quom

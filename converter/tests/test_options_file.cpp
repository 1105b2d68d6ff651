/*
 * Tests the options file: formatOptionsText writes ConverterOptions as fixed-form text,
 * parseOptionsText reads lines back into options, and ini_save and ini_load do the same through a
 * file. The tests pin the exact default text and which line forms count. Bad values keep the
 * defaults, and numbers are read without depending on the locale. A save replaces the old file
 * only once the new one is written in full, and leaves no temporaries.
 */
#include "core/ConverterOptions.h"

#include "WriterTemporaries.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace m2quom;
namespace fs = std::filesystem;

namespace {

// The file as a fresh set of options writes it, byte for byte.
const char* const kDefaultFile =
    "dotsplit= 1  ;option +/-s/t\n"
    "transpo=  0  ;        +/-nn\n"
    "mtranspo=  0  \n"
    "clone_trans=  0  \n"
    "clone_wave=  1  \n"
    "clone2=  0  \n"
    "dosminus= 0  ;       --\n"
    "dopfun= 0    ;       +p/f\n"
    "dowave= 2     ;      +w\n"
    "do_envs= 0    \n"
    "xi_dir=/songs/xi/\n"
    "midi_res=4.000000  ;      +m...\n"
    "midi_scale=1.000000 ;      +x*...\n"
    "midi_shift=0.000000 ;      +x+...\n"
    "blines=64               \n"
    "do_firstnote0= 0       \n"
    "use_notedels= 0        \n"
    "domidi_ext= 0 ;     -m\n"
    "dopchange= 0 ;      +m,+M\n"
    "do_mscale1= 0  \n"
    "do_mscale2= 0  \n"
    "do_mishift2= 0 \n"
    "use_convout= 2 \n"
    "merge_after= 0 \n"
    "blow_up= 1  \n"
    "song_repeat= 1  \n"
    "dolist= 0    ;       l\n"
    "verbose= 0   ;       v\n"
    "lwind_x=10   \n"
    "lwind_y=10   \n"
    "lwind_dx=500   \n"
    "lwind_dy=400   \n";

// Starts from fresh defaults, so any line the parser rejects shows up as the default value.
ConverterOptions parsed(const std::string& text) {
    ConverterOptions options;
    parseOptionsText(text, options);
    return options;
}

// Reads the whole file as raw bytes.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(OptionsFile, DefaultOptionsAreWrittenInTheirFixedForm) {
    ConverterOptions options;
    // Set because the default folder depends on the current folder.
    options.xi_dir = "/songs/xi/";
    EXPECT_EQ(formatOptionsText(options), kDefaultFile);
}

TEST(OptionsFile, LineFormsThatCountAndThoseThatDoNot) {
    // Keys count only at the line start, in lower case and followed directly by '='. A number may
    // have a sign and trailing text. Values that are empty, not a number, overflowing or out of
    // range keep the default 1. A later line overrides an earlier one.
    struct Case {
        const char* line;
        int dotsplit;
    } cases[] = {
        {"dotsplit=2", 2},
        {"dotsplit= 0  ;option +/-s/t", 0},
        {"dotsplit=2\r", 2},
        {"dotsplit=+2", 2},
        {"dotsplit=2xyz", 2},
        {" dotsplit=2", 1},
        {";dotsplit=2", 1},
        {"Dotsplit=2", 1},
        {"dotsplit =2", 1},
        {"dotsplit=", 1},
        {"dotsplit=two", 1},
        {"dotsplit=99999999999", 1}, // does not fit an int
        {"dotsplit=7", 1},           // no such machine layout
        {"dotsplit=1\ndotsplit=0", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parsed(c.line).dotsplit, c.dotsplit) << c.line;
}

TEST(OptionsFile, ValueForms) {
    EXPECT_FLOAT_EQ(parsed("midi_res=2.5  ;      +m...").midi_res, 2.5f);
    EXPECT_FLOAT_EQ(parsed("midi_shift=-1.25 ;").midi_shift, -1.25f);
    // Resolution 0 is refused and keeps the default 4.
    EXPECT_FLOAT_EQ(parsed("midi_res=0").midi_res, 4.0f);     // no rows at resolution 0
    EXPECT_FLOAT_EQ(parsed("midi_scale=nan").midi_scale, 1.0f);
    EXPECT_FLOAT_EQ(parsed("midi_res=4,5").midi_res, 4.0f);   // decimal point only
    // Zero book lines is refused and keeps 64.
    EXPECT_EQ(parsed("blines=0").blines, 64);
    EXPECT_EQ(parsed("transpo=-12").transpo, -12);

    // Backslashes become '/', a trailing slash is added if missing, and a trailing carriage return
    // is dropped while inner spaces stay.
    struct Folder {
        const char* line;
        const char* xi_dir;
    } folders[] = {
        {"xi_dir=/home/me/inst", "/home/me/inst/"},
        {"xi_dir=/home/me/inst/", "/home/me/inst/"},
        {"xi_dir=C:\\inst", "C:/inst/"},
        {"xi_dir=/home/me/my inst/\r", "/home/me/my inst/"},
        {"xi_dir=", ""},
    };
    for (const Folder& f : folders)
        EXPECT_EQ(parsed(f.line).xi_dir, f.xi_dir) << f.line;
    // There is no length cap: 5000 characters plus the added slash.
    EXPECT_EQ(parsed(std::string("xi_dir=") + std::string(5000, 'd')).xi_dir.size(), 5001u);
}

TEST(OptionsFile, VerboseAboveOneTurnsMemoryReportsOn) {
    const ConverterOptions three = parsed("verbose=3");
    // Verbose is kept to 0 or 1, and any value above 1 also turns memory reports on.
    EXPECT_EQ(three.verbose, 1);
    EXPECT_TRUE(three.mem_reports);
    const ConverterOptions one = parsed("verbose=1");
    EXPECT_EQ(one.verbose, 1);
    EXPECT_FALSE(one.mem_reports);
}

TEST(OptionsFile, SavedFileReadsBackAsSavedEvenUnderACommaLocale) {
    const fs::path file = fs::path(::testing::TempDir()) / "roundtrip.ini";
    ConverterOptions saved;
    saved.dotsplit = 2;
    saved.transpo = -3;
    saved.clone2 = 5;
    saved.dopfun = 4;
    saved.dowave = 0;
    saved.xi_dir = "/tmp/my instruments/";
    saved.midi_res = 2.125f;
    saved.midi_scale = 0.5f;
    saved.midi_shift = -3.75f;
    saved.blines = 128;
    saved.use_convout = 0;
    saved.blow_up = 0;
    saved.song_repeat = 3;
    saved.lwind_dx = 1234;

    // Where a comma locale is installed, the file must not follow it.
    const char* comma = nullptr;
    // setlocale returns null for an uninstalled locale; if none of these exists the test still
    // runs under the current locale.
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE.utf8"})
        if (std::setlocale(LC_ALL, name)) {
            comma = name;
            break;
        }
    ASSERT_TRUE(ini_save(file, saved));
    ConverterOptions loaded;
    loaded.xi_dir = "something else";
    ASSERT_TRUE(ini_load(file, loaded));
    // Restores the C locale before comparing, so a failing test does not leave other tests under a
    // comma locale.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(loaded, saved) << (comma ? comma : "no comma locale here");
    // Floats are written with six decimals and a point.
    EXPECT_NE(readFile(file).find("midi_res=2.125000  ;"), std::string::npos);
    EXPECT_EQ(temporariesOf(file), 0);
}

TEST(OptionsFile, MissingFileLeavesOptionsAndFailedSaveKeepsTheOldFile) {
    const fs::path folder = fs::path(::testing::TempDir()) / "options-missing";
    fs::create_directories(folder);
    ConverterOptions options;
    options.blines = 32;
    // A missing file returns false and leaves every option unchanged.
    EXPECT_FALSE(ini_load(folder / "none.ini", options));
    EXPECT_EQ(options.blines, 32);

    // Saving into a folder that does not exist fails.
    EXPECT_FALSE(ini_save(folder / "no-such-folder" / "m2quom.ini", options));

    // The new file takes the old one's place only once it is written whole:
    // a save onto a full disk keeps what was there. The child may write no
    // file larger than 16 bytes, so its writes fail as on a full disk.
    const fs::path file = folder / "m2quom.ini";
    std::ofstream(file) << "blines=16\n";
    auto saveOnAFullDisk = [&] {
        // Ignoring SIGXFSZ makes a write beyond the limit return an error instead of killing the
        // child.
        std::signal(SIGXFSZ, SIG_IGN);
        // Any save of the options text runs past 16 bytes, so it fails partway through, as on a
        // full disk.
        const rlimit limit{16, 16};
        setrlimit(RLIMIT_FSIZE, &limit);
        const bool refused = !ini_save(file, options);
        // _Exit ends the death-test child without teardown; exit code 0 only if the save was
        // refused, the old file is intact and no temporary remains.
        std::_Exit(refused && readFile(file) == "blines=16\n" && temporariesOf(file) == 0 ? 0 : 1);
    };
    EXPECT_EXIT(saveOnAFullDisk(), ::testing::ExitedWithCode(0), "");
}

TEST(OptionsFile, DefaultXiFolderIsUnderTheCurrentFolder) {
    const std::string folder = defaultXiDir();
    EXPECT_EQ(folder, (fs::current_path() / "xi").string() + "/");
}

TEST(OptionsFile, ConverterProgramsAreWrittenOnlyWhenChanged) {
    ConverterOptions options;
    options.xi_dir = "/songs/xi/";
    options.it2xm = "/opt/tools/it2xm";
    const std::string text = formatOptionsText(options);
    // A program path is appended only when it differs from the default, so default options keep
    // the fixed text.
    EXPECT_EQ(text, kDefaultFile + std::string("it2xm=/opt/tools/it2xm\n"));
    ConverterOptions read;
    // An empty value after easyxmid= leaves the default program name.
    parseOptionsText(text + "easyxmid= \n", read);
    EXPECT_EQ(read.it2xm, "/opt/tools/it2xm");
    EXPECT_EQ(read.easyxmid, "easyxmid") << "an empty program name is not taken";
}

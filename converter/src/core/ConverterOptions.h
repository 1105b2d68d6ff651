// The converter's options and their file m2quom.ini: one "key=value" line
// per option, written in a fixed order with fixed trailing text.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace m2quom {

struct ConverterOptions {
    int dotsplit = 1;     // 0 one machine, 1 one per channel, 2 one per instrument
    int transpo = 0;
    int mtranspo = 0;
    int clone_trans = 0;
    int clone_wave = 1;
    int clone2 = 0;       // 0 none, 1 tracker, 2..7 alternate generators
    int dosminus = 0;
    int dopfun = 0;       // 0 tracker, 1..6 alternate generator
    int dowave = 2;       // 2 with waves, 1 without (".qsn"), 0 no waves
    int do_envs = 0;
    std::string xi_dir;   // ends in "/" when not empty
    float midi_res = 4.0f;
    float midi_scale = 1.0f;
    float midi_shift = 0.0f;
    int blines = 64;
    int do_firstnote0 = 0;
    int use_notedels = 0;
    int domidi_ext = 0;
    int dopchange = 0;
    int do_mscale1 = 0;
    int do_mscale2 = 0;
    int do_mishift2 = 0;
    int use_convout = 2;  // 0 merge input II, 1 converter output, 2 nothing
    int merge_after = 0;
    int blow_up = 1;
    int song_repeat = 1;
    int dolist = 0;
    int verbose = 0;
    int lwind_x = 10;
    int lwind_y = 10;
    int lwind_dx = 500;
    int lwind_dy = 400;

    // The outside programs that turn IT modules and MIDI files into XM
    // modules, looked up on the program path unless they name a folder.
    std::string it2xm = "it2xm";
    std::string easyxmid = "easyxmid";
    // Not a key of its own: a "verbose" value other than 0 and 1 turns it on.
    bool mem_reports = false;

    bool operator==(const ConverterOptions&) const = default;
};

// Sets one option from the text after its "key=". A value that does not
// parse, or lies outside what the option can mean, leaves it as it was.
// Answers false for an unknown key or a value that was not taken.
bool applyOptionValue(ConverterOptions& options, std::string_view key, std::string_view value);

// Reads the lines of an options file over `options`; unknown lines are ignored.
void parseOptionsText(std::string_view text, ConverterOptions& options);
// The file's text for these options, every line in its fixed form.
std::string formatOptionsText(const ConverterOptions& options);

// The XI folder used when there is no options file: <current folder>/xi/.
std::string defaultXiDir();

// Answers false when there is no such file to read (the options stay).
bool ini_load(const std::filesystem::path& file, ConverterOptions& options);
// Writes the file anew; a new file replaces the old one only once it is
// complete, so a failed save loses nothing. Answers false on failure.
bool ini_save(const std::filesystem::path& file, const ConverterOptions& options);

// "%5.3f" as the MIDI edits show it, in the "C" locale.
std::string formatFixed(float value, int width, int precision);

} // namespace m2quom

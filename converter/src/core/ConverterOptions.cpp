/*
 * Reads and writes the converter's options as "key=value" text. A table of 32 fixed keys gives
 * each option its value kind, its member pointer, its accepted range and the exact line it is
 * written as. formatOptionsText walks that table in order, then adds the two program keys only
 * when they differ from the defaults. parseOptionsText splits text into lines and hands each key
 * and value to applyOptionValue, which tries the program keys first, then the table, and drops a
 * value that does not parse or is out of range. ini_load and ini_save wrap these around a file.
 */
#include "core/ConverterOptions.h"

#include "core/ByteIO.h"
#include "core/TextScan.h"

#include <charconv>
#include <climits>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

namespace m2quom {

namespace {

// Chooses which member pointer of an OptionKey is used and how its value is read and written.
enum class Kind { Int, Float, Text };

// One fixed line of the file. Int keys set only intField and Float keys only floatField; the one
// Text key sets neither and always stands for xi_dir.
struct OptionKey {
    const char* key;
    Kind kind;
    const char* format; // the line as written, "%d"-style for Int, "%f" for Float, "%s" for Text
    int ConverterOptions::*intField;
    float ConverterOptions::*floatField;
    int minimum; // values outside [minimum, maximum] are not taken
    int maximum;
};

// As range bounds these two let every int through the check in applyOptionValue.
constexpr int kAny = INT_MIN;
constexpr int kAll = INT_MAX;

// #name supplies both the key text and the member, so a key in the file always matches the field's
// name; Float keys carry no range here, their check sits in applyOptionValue.
#define INT_KEY(name, fmt, lo, hi) {#name, Kind::Int, fmt, &ConverterOptions::name, nullptr, lo, hi}
#define FLOAT_KEY(name, fmt) {#name, Kind::Float, fmt, nullptr, &ConverterOptions::name, 0, 0}

// The file's lines in the order they are written.
const OptionKey kKeys[] = {
    INT_KEY(dotsplit, "dotsplit=%2d  ;option +/-s/t\n", 0, 2),
    INT_KEY(transpo, "transpo=%3d  ;        +/-nn\n", kAny, kAll),
    INT_KEY(mtranspo, "mtranspo=%3d  \n", kAny, kAll),
    INT_KEY(clone_trans, "clone_trans=%3d  \n", kAny, kAll),
    INT_KEY(clone_wave, "clone_wave=%3d  \n", kAny, kAll),
    INT_KEY(clone2, "clone2=%3d  \n", 0, 7),
    INT_KEY(dosminus, "dosminus=%2d  ;       --\n", kAny, kAll),
    INT_KEY(dopfun, "dopfun=%2d    ;       +p/f\n", 0, 6),
    INT_KEY(dowave, "dowave=%2d     ;      +w\n", 0, 2),
    INT_KEY(do_envs, "do_envs=%2d    \n", kAny, kAll),
    {"xi_dir", Kind::Text, "xi_dir=%s\n", nullptr, nullptr, 0, 0},
    FLOAT_KEY(midi_res, "midi_res=%f  ;      +m...\n"),
    FLOAT_KEY(midi_scale, "midi_scale=%f ;      +x*...\n"),
    FLOAT_KEY(midi_shift, "midi_shift=%f ;      +x+...\n"),
    INT_KEY(blines, "blines=%d               \n", 1, 65535),
    INT_KEY(do_firstnote0, "do_firstnote0=%2d       \n", kAny, kAll),
    INT_KEY(use_notedels, "use_notedels=%2d        \n", kAny, kAll),
    INT_KEY(domidi_ext, "domidi_ext=%2d ;     -m\n", kAny, kAll),
    INT_KEY(dopchange, "dopchange=%2d ;      +m,+M\n", kAny, kAll),
    INT_KEY(do_mscale1, "do_mscale1=%2d  \n", kAny, kAll),
    INT_KEY(do_mscale2, "do_mscale2=%2d  \n", kAny, kAll),
    INT_KEY(do_mishift2, "do_mishift2=%2d \n", kAny, kAll),
    INT_KEY(use_convout, "use_convout=%2d \n", 0, 2),
    INT_KEY(merge_after, "merge_after=%2d \n", kAny, kAll),
    INT_KEY(blow_up, "blow_up=%2d  \n", kAny, kAll),
    INT_KEY(song_repeat, "song_repeat=%2d  \n", kAny, kAll),
    INT_KEY(dolist, "dolist=%2d    ;       l\n", kAny, kAll),
    INT_KEY(verbose, "verbose=%2d   ;       v\n", kAny, kAll),
    INT_KEY(lwind_x, "lwind_x=%2d   \n", kAny, kAll),
    INT_KEY(lwind_y, "lwind_y=%2d   \n", kAny, kAll),
    INT_KEY(lwind_dx, "lwind_dx=%2d   \n", kAny, kAll),
    INT_KEY(lwind_dy, "lwind_dy=%2d   \n", kAny, kAll),
};

#undef INT_KEY
#undef FLOAT_KEY

// Ties the table to the 32 lines of the file; adding or removing a key must change this count too.
static_assert(sizeof kKeys / sizeof kKeys[0] == 32);

// Exact, case-sensitive match on the key text; the program keys are not in this table, so they
// answer nullptr here.
const OptionKey* findKey(std::string_view key) {
    for (const OptionKey& k : kKeys)
        if (key == k.key)
            return &k;
    return nullptr;
}

// The folder text as the converter keeps it: '/' separators, ending in '/'.
std::string normaliseFolder(std::string folder) {
    for (char& c : folder)
        if (c == '\\')
            c = '/';
    // Example: "C:\xi" becomes "C:/xi/"; an empty folder stays empty rather than becoming "/".
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

std::string trim(std::string_view text) {
    const char* blanks = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(blanks);
    // All-blank or empty text gives an empty string.
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

} // namespace

// Keys that came after the fixed lines: written only when they differ from
// the default, so files of the old lines stay as they were.
struct ProgramKey {
    const char* key;
    std::string ConverterOptions::*field;
};
// The order here is the order these lines are written after the fixed ones.
const ProgramKey kProgramKeys[] = {
    {"it2xm", &ConverterOptions::it2xm},
    {"easyxmid", &ConverterOptions::easyxmid},
};

bool applyOptionValue(ConverterOptions& options, std::string_view key, std::string_view value) {
    for (const ProgramKey& p : kProgramKeys) {
        if (key != p.key)
            continue;
        // A blank value is refused, so a program name never becomes empty.
        std::string program = trim(value);
        if (program.empty())
            return false;
        options.*(p.field) = std::move(program);
        return true;
    }
    const OptionKey* k = findKey(key);
    if (!k)
        return false;
    TextScan scan(value);
    switch (k->kind) {
    case Kind::Int: {
        const auto v = scan.readInt();
        // Out of range leaves the option as it was, e.g. "dotsplit=3" keeps the earlier dotsplit.
        if (!v || *v < k->minimum || *v > k->maximum)
            return false;
        options.*(k->intField) = *v;
        // Example: "verbose=2" stores verbose 1 and turns mem_reports on; 0 or 1 is stored as
        // given and leaves mem_reports as it was.
        if (k->intField == &ConverterOptions::verbose && *v != 0 && *v != 1) {
            options.verbose = 1;
            options.mem_reports = true;
        }
        return true;
    }
    case Kind::Float: {
        const auto v = scan.readFloat();
        if (!v)
            return false;
        // A resolution or scale of 0 or less would leave no rows to convert into.
        if (k->floatField != &ConverterOptions::midi_shift && *v <= 0.0f)
            return false;
        options.*(k->floatField) = *v;
        return true;
    }
    case Kind::Text:
        // The folder runs to the end of the line, so that names with blanks
        // come back as they were saved.
        options.xi_dir = normaliseFolder(trim(value));
        return true;
    }
    // Only reached if the kind is none of the three.
    return false;
}

void parseOptionsText(std::string_view text, ConverterOptions& options) {
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // A last line without '\n' is still read, after which the loop ends.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Only lines that begin with a key's letter count: remarks and
        // indented lines are passed over.
        if (line.empty() || line.front() < 'A' || line.front() > 'z')
            continue;
        // The key is everything before the first '=', the value everything after it.
        const auto equals = line.find('=');
        if (equals == std::string_view::npos)
            continue;
        // A refused line is simply dropped, and a key given twice ends with its last accepted
        // value.
        applyOptionValue(options, line.substr(0, equals), line.substr(equals + 1));
    }
}

// std::to_chars ignores the locale, so the point is always '.'; the text is padded on the left to
// width, e.g. (4.0f, 10, 6) gives "  4.000000". A failed conversion gives "0".
std::string formatFixed(float value, int width, int precision) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                   std::chars_format::fixed, precision);
    std::string text = ec == std::errc() ? std::string(buffer, end) : std::string("0");
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

std::string formatOptionsText(const ConverterOptions& options) {
    std::string out;
    for (const OptionKey& k : kKeys) {
        const std::string_view format(k.format);
        switch (k.kind) {
        case Kind::Int: {
            char line[128];
            // Int lines go through snprintf with the table's own format, trailing remark text
            // included.
            std::snprintf(line, sizeof line, k.format, options.*(k.intField));
            out += line;
            break;
        }
        case Kind::Float:
        case Kind::Text: {
            // Float and Text lines replace their two-character "%f" or "%s" by hand, so floats
            // avoid the locale and the folder text is never used as a format.
            const auto at = format.find('%');
            out += format.substr(0, at);
            out += k.kind == Kind::Float ? formatFixed(options.*(k.floatField), 0, 6) : options.xi_dir;
            out += format.substr(at + 2);
            break;
        }
        }
    }
    // Program keys are compared against a default-built ConverterOptions, so unchanged ones add no
    // line.
    const ConverterOptions defaults;
    for (const ProgramKey& p : kProgramKeys)
        if (options.*(p.field) != defaults.*(p.field))
            out += std::string(p.key) + "=" + options.*(p.field) + "\n";
    return out;
}

std::string defaultXiDir() {
    std::error_code ec;
    const std::filesystem::path here = std::filesystem::current_path(ec);
    // When the current folder cannot be found this gives "./xi/".
    std::string dir = normaliseFolder(ec ? std::string(".") : here.string());
    dir += "xi/";
    return dir;
}

bool ini_load(const std::filesystem::path& file, ConverterOptions& options) {
    // The whole file is read at once; true once it opens, whether or not any line was taken.
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    parseOptionsText(text.str(), options);
    return true;
}

bool ini_save(const std::filesystem::path& file, const ConverterOptions& options) {
    const std::string text = formatOptionsText(options);
    // The result is whatever ByteWriter::keep reports once all bytes are written.
    ByteWriter out(file);
    out.write_bytes(text.data(), text.size());
    return out.keep();
}

} // namespace m2quom

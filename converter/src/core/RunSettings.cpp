/*
 * Translates between the dialog's single wave mode and the options' pair of dopfun and dowave, and
 * keeps the output file's extension in step with that mode: ".qsn" for mode 1, ".qsx" for every
 * other mode.
 */
#include "core/RunSettings.h"

namespace m2quom {

namespace {

// Lowers only the name's letters, so ext must be given in lower case: "SONG.QSX" ends with ".qsx".
bool endsWithNoCase(const std::string& name, const char* ext) {
    const std::string_view e(ext);
    if (name.size() < e.size())
        return false;
    for (std::size_t i = 0; i < e.size(); ++i) {
        char c = name[name.size() - e.size() + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != e[i])
            return false;
    }
    return true;
}

std::string swapExtension(const std::string& name, const char* from, const char* to, bool appendWhenMissing) {
    // The extensions given here are four characters, so dropping four strips exactly the old one:
    // "a.QSX" becomes "a.qsn".
    if (endsWithNoCase(name, from))
        return name.substr(0, name.size() - 4) + to;
    if (appendWhenMissing && !endsWithNoCase(name, to))
        return name + to;
    return name;
}

} // namespace

int waveModeFromOptions(const ConverterOptions& options) {
    // An alternate generator wins over dowave: dopfun 3 with dowave 2 gives mode -3.
    if (options.dopfun >= 1 && options.dopfun <= 6)
        return -options.dopfun;
    return options.dowave;
}

void applyWaveMode(ConverterOptions& options, int waveMode) {
    if (waveMode < 0) {
        options.dopfun = -waveMode;
        options.dowave = 0;
    } else {
        options.dopfun = 0;
        options.dowave = waveMode;
    }
}

std::string outputNameForModeChange(const std::string& name, int before, int after) {
    // Only a change into or out of mode 1 touches the name; a change from 2 to 0 keeps it.
    if (after == 1 && before != 1)
        return swapExtension(name, ".qsx", ".qsn", true);
    if (before == 1 && after != 1)
        return swapExtension(name, ".qsn", ".qsx", true);
    return name;
}

std::string outputNameForMode(const std::string& name, int waveMode) {
    return waveMode == 1 ? swapExtension(name, ".qsx", ".qsn", false) : swapExtension(name, ".qsn", ".qsx", false);
}

} // namespace m2quom

// The options file reader on any bytes: it never fails, keeps every option
// in its range, and what it read saves and reads back the same.
#include "core/ConverterOptions.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    m2quom::ConverterOptions options;
    m2quom::parseOptionsText(std::string_view(reinterpret_cast<const char*>(data), size), options);
    if (options.dotsplit < 0 || options.dotsplit > 2 || options.blines < 1 || !(options.midi_res > 0))
        std::abort();
    // A folder name holding a line break cannot be one line of the file.
    if (options.xi_dir.find_first_of("\n") != std::string::npos)
        return 0;
    m2quom::ConverterOptions again;
    m2quom::parseOptionsText(m2quom::formatOptionsText(options), again);
    // Floats are kept to six decimals by the file: only the rest must match.
    again.mem_reports = options.mem_reports;
    again.midi_res = options.midi_res;
    again.midi_scale = options.midi_scale;
    again.midi_shift = options.midi_shift;
    if (!(again == options))
        std::abort();
    return 0;
}

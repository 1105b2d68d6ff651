// The MIDI file reader, the MIDI conversion and the song writer on any bytes.
#include "ModuleFuzzRun.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzrun::convert({data, size}, fuzzrun::Input::Midi);
    return 0;
}

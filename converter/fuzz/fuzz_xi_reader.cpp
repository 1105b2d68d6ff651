// The XI instrument reader and the song writer on any bytes.
#include "ModuleFuzzRun.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzrun::convert({data, size}, fuzzrun::Input::Xi);
    return 0;
}

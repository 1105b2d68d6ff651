// The XM reader with its instruments and the song writer on any bytes
// after the XM's magic.
#include "ModuleFuzzRun.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(17);
    std::memcpy(bytes.data(), "Extended Module: ", 17);
    bytes.insert(bytes.end(), data, data + size);
    fuzzrun::convert(bytes, fuzzrun::Input::Module);
    return 0;
}

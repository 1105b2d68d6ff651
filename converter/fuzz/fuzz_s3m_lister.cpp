// The S3M header lister on any bytes.
#include "ModuleFuzzRun.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzrun::convert({data, size}, fuzzrun::Input::S3m);
    return 0;
}

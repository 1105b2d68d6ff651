// Any bytes as a song's info text, and any bytes as the editor's text: the
// conversions keep to their bounds, give text the other side can hold, and
// a text converted there and back is the same.
#include "core/info/InfoTextCodec.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    const std::string shown = InfoTextToUtf8(bytes);
    if (!FitsLatin1(shown) || shown.find('\r') != std::string::npos || shown.size() > 2 * size)
        std::abort();
    if (InfoTextToUtf8(InfoTextFromUtf8(shown)) != shown)
        std::abort();

    const std::string stored = InfoTextFromUtf8(bytes);
    if (stored.size() > 2 * size)
        std::abort();
    if (InfoTextFromUtf8(InfoTextToUtf8(stored)) != stored.substr(0, stored.find('\0')))
        std::abort();
    return 0;
}

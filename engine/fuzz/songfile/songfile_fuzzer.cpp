// Loads any bytes as a song into a song that knows a master, a generator
// with every kind of parameter, attributes and a saved block, and an
// effect: a load either completes or fails with a message, never reading or
// writing outside what it was given. Wave files named by the input are not
// opened: the samples a song lacks stay missing.
#include "support/SongFileTestKit.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    sftest::Song s;
    sftest::RecordingUi ui;
    CSectionFile file;
    if (!file.OpenMemory(data, size))
        return 0;
    LoadSongSections(s.song, file, ui);
    return 0;
}

// Helpers of the recorder tests: a temporary folder, a wave file read back
// with the engine's reader, blocks fed as the player would, and waiting on
// an event with a generous bound.
#pragma once

#include "WaitUntil.h"

#include "core/recorder/HardDiskRecorder.h"
#include "core/recorder/Pcm16.h"

#include <wavefile/LittleEndian.h>
#include <wavefile/RiffWave.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace recordertest {

class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quom-recorder-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string operator/(const std::string& name) const { return (path / name).string(); }

private:
    std::filesystem::path path;
};

struct WaveFileContents {
    bool valid = false;
    uint32_t rate = 0;
    int channels = 0;
    int bits = 0;
    uint32_t factFrames = 0;
    std::vector<int16_t> samples;
};

// The file as a reader sees it; valid when its chunk sizes match the file.
inline WaveFileContents ReadWave(const std::string& path)
{
    WaveFileContents contents;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CByteSource source;
    if (!source.OpenFile(path.c_str()))
        return contents;
    CWaveFormat format;
    std::vector<uint8_t> data;
    if (WaveLoadFile(source, format, data) != waveerr::Ok || raw.size() < 56)
        return contents;
    contents.rate = format.samplesPerSec;
    contents.channels = format.channels;
    contents.bits = format.bitsPerSample;
    contents.factFrames = le::U32(raw.data() + 44);
    contents.samples.resize(data.size() / 2);
    for (size_t i = 0; i < contents.samples.size(); ++i)
        contents.samples[i] = static_cast<int16_t>(le::U16(data.data() + 2 * i));
    contents.valid = le::U32(raw.data() + 4) == raw.size() - 8 && std::string(raw.begin() + 36, raw.begin() + 40) == "fact" &&
                     data.size() == 4ull * contents.factFrames && raw.size() == 56 + data.size();
    return contents;
}

inline std::vector<int16_t> ToPcm(const std::vector<float>& samples)
{
    std::vector<int16_t> pcm(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        pcm[i] = ToPcm16(samples[i]);
    return pcm;
}

// Frame i of a counting signal: every frame differs from its neighbours,
// so a gap or a repeat shows.
inline int16_t CountingLeft(uint64_t i) { return static_cast<int16_t>(static_cast<int>(i % 65536) - 32768); }
inline int16_t CountingRight(uint64_t i) { return static_cast<int16_t>(CountingLeft(i) ^ 0x5555); }

inline std::vector<int16_t> CountingSamples(uint64_t first, uint64_t frames)
{
    std::vector<int16_t> samples;
    for (uint64_t i = first; i < first + frames; ++i) {
        samples.push_back(CountingLeft(i));
        samples.push_back(CountingRight(i));
    }
    return samples;
}

// Hands frames first.. of the counting signal to the recorder as the
// driver's thread would, in blocks.
inline void FeedCounting(CHardDiskRecorder& recorder, uint64_t first, uint64_t frames, int block = 256)
{
    std::vector<float> stereo(2 * static_cast<size_t>(block));
    for (uint64_t done = 0; done < frames;) {
        const int n = static_cast<int>(std::min<uint64_t>(block, frames - done));
        for (int i = 0; i < n; ++i) {
            stereo[2 * i] = CountingLeft(first + done + i);
            stereo[2 * i + 1] = CountingRight(first + done + i);
        }
        recorder.WriteBlock(stereo.data(), n);
        done += n;
    }
}

// What sox makes of a wave file: soxi's answer to one option (-r rate,
// -c channels, -b bits, -s samples per channel).
inline std::string Soxi(const std::string& option, const std::string& path)
{
    std::string output;
    if (FILE* pipe = popen(("soxi " + option + " '" + path + "' 2>/dev/null").c_str(), "r")) {
        char line[128];
        while (fgets(line, sizeof line, pipe))
            output += line;
        pclose(pipe);
    }
    while (!output.empty() && (output.back() == '\n' || output.back() == ' '))
        output.pop_back();
    return output;
}

// What the recorder told the user.
struct Told {
    std::vector<std::string> texts;
    void Listen(CHardDiskRecorder& recorder)
    {
        recorder.tell = [this](const std::string& text) { texts.push_back(text); };
    }
};

// The frames the player returned, as a driver would have taken them.
struct PlayerBlocks {
    std::vector<float> frames;
    template <typename Fixture>
    void Render(Fixture& f, int n)
    {
        int asked = n;
        const float* out = f.session->Player()->AudioCallback(&asked);
        frames.insert(frames.end(), out, out + 2 * asked);
    }
};

}  // namespace recordertest

/*
 * Makes wave files for tests in a scratch folder unique to each CWaveTestFolder and removed with
 * it. Sine and Speech run sox and espeak-ng through the shell and return an empty path on failure,
 * so tests check HaveTool first. Instrument builds its bytes in memory and passes them to Text.
 * Every writer goes through Prepare, which creates the parent folders.
 */
#include "WaveTestFiles.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;

bool HaveTool(const char* program)
{
    // command -v succeeds only when the program is found on the PATH.
    std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

std::string MissingToolText(const char* program)
{
    return std::string(program) + " is not installed (scripts/install-deps installs it): no wave files to test with";
}

CWaveTestFolder::CWaveTestFolder()
{
    // The pid plus a per-process counter keeps folders apart: process 812 gets quom-waves-812-0,
    // then quom-waves-812-1.
    static std::atomic<int> count{0};
    root = fs::temp_directory_path() /
           ("quom-waves-" + std::to_string(::getpid()) + "-" + std::to_string(count.fetch_add(1)));
    // Clears anything an earlier process with the same pid left here.
    fs::remove_all(root);
    fs::create_directories(root);
}

CWaveTestFolder::~CWaveTestFolder()
{
    // The error_code overload keeps the destructor from throwing.
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

fs::path CWaveTestFolder::Prepare(const std::string& relative)
{
    fs::path path = root / relative;
    fs::create_directories(path.parent_path());
    return path;
}

std::string CWaveTestFolder::Sine(const std::string& relative, double seconds, int rate, int channels, int bits,
                                  int frequency)
{
    fs::path path = Prepare(relative);
    std::string command = "sox -q -n -r " + std::to_string(rate) + " -b " + std::to_string(bits) + " -c " +
                          std::to_string(channels) + " '" + path.string() + "' synth " + std::to_string(seconds) +
                          " sine " + std::to_string(frequency) + " vol 0.5";
    // Empty when sox fails or writes no file.
    return std::system(command.c_str()) == 0 && fs::exists(path) ? path.string() : std::string();
}

std::string CWaveTestFolder::Instrument(const std::string& relative, const std::string& name, double seconds,
                                        int frequency)
{
    // At 44100 Hz, 0.5 seconds gives 22050 samples and a length field of 44100 bytes.
    const int count = static_cast<int>(seconds * 44100);
    std::string bytes(296, '\0');
    bytes.replace(0, 21, "Extended Instrument: ");
    bytes.replace(21, std::min<size_t>(name.size(), 22), name.substr(0, 22));
    bytes[43] = '\x1A';
    // Appends the value's low size bytes, least significant first.
    auto put = [&bytes](uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    put(1, 2);                                  // one sample
    put(static_cast<uint32_t>(2 * count), 4);   // its length in bytes
    put(0, 4);                                  // loop start
    put(0, 4);                                  // loop length
    for (int field : {64, 0, 0x10, 128, 0, 0})  // volume, finetune, 16-bit, panning, relative note, reserved
        bytes.push_back(static_cast<char>(field));
    bytes.append(22, '\0');                    // the sample's name
    // Each sample is stored as its difference from the one before.
    uint16_t previous = 0;
    for (int i = 0; i < count; ++i) {
        auto sample = static_cast<uint16_t>(static_cast<int16_t>(16383 * std::sin(2 * M_PI * frequency * i / 44100.0)));
        // Differences wrap modulo 65536: going from 300 to 100 stores 65336, which 16-bit addition
        // turns back into 100.
        put(static_cast<uint16_t>(sample - previous), 2);
        previous = sample;
    }
    return Text(relative, bytes);
}

std::string CWaveTestFolder::Speech(const std::string& relative, const std::string& text)
{
    fs::path path = Prepare(relative);
    std::string command = "espeak-ng -w '" + path.string() + "' '" + text + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 && fs::exists(path) ? path.string() : std::string();
}

std::string CWaveTestFolder::Text(const std::string& relative, const std::string& bytes)
{
    fs::path path = Prepare(relative);
    // The temporary stream flushes and closes at the end of this statement.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

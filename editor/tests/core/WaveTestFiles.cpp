#include "WaveTestFiles.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>

namespace fs = std::filesystem;

bool HaveTool(const char* program)
{
    std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

std::string MissingToolText(const char* program)
{
    return std::string(program) + " is not installed (scripts/install-deps installs it): no wave files to test with";
}

CWaveTestFolder::CWaveTestFolder()
{
    static std::atomic<int> count{0};
    root = fs::temp_directory_path() /
           ("quom-waves-" + std::to_string(::getpid()) + "-" + std::to_string(count.fetch_add(1)));
    fs::remove_all(root);
    fs::create_directories(root);
}

CWaveTestFolder::~CWaveTestFolder()
{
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
    return std::system(command.c_str()) == 0 && fs::exists(path) ? path.string() : std::string();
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
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
}

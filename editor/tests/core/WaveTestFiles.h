// Real wave files made at test time with sox and espeak-ng, in a scratch
// folder of the test's own (removed with it).
#pragma once

#include <filesystem>
#include <string>

// Whether the program is on the PATH.
bool HaveTool(const char* program);
// The message a test skips with when a tool is missing.
std::string MissingToolText(const char* program);

class CWaveTestFolder {
public:
    CWaveTestFolder();
    ~CWaveTestFolder();
    CWaveTestFolder(const CWaveTestFolder&) = delete;
    CWaveTestFolder& operator=(const CWaveTestFolder&) = delete;

    const std::filesystem::path& Path() const { return root; }
    // A sine of seconds at rate with channels and bits per sample (sox);
    // the file's path, or empty when sox failed.
    std::string Sine(const std::string& relative, double seconds, int rate = 22050, int channels = 1, int bits = 16,
                     int frequency = 440);
    // An instrument file (XI) named name with one 16-bit sample: a sine
    // of seconds at the frequency, half the full scale (at 44100 Hz, the
    // rate the importer gives every XI sample).
    std::string Instrument(const std::string& relative, const std::string& name, double seconds,
                           int frequency = 440);
    // Spoken text (espeak-ng writes 16-bit mono at 22050 Hz).
    std::string Speech(const std::string& relative, const std::string& text);
    // A file of the given bytes.
    std::string Text(const std::string& relative, const std::string& bytes);

private:
    std::filesystem::path Prepare(const std::string& relative);

    std::filesystem::path root;
};

// Loads driver libraries from the build's WaveOutput folder, as the host does.
#pragma once

#include <quom/WaveOutputDriver.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace drivertest {

struct DriverLibrary {
    std::string path;
    std::string name;  // from the info record
    NewADFunction newAD = nullptr;
};

// Every .so in the folder, sorted by file name.
std::vector<std::string> DriverFiles();
// Fails the calling test when the library does not load or lacks an export.
DriverLibrary LoadDriver(const std::string& path);
DriverLibrary LoadDriverNamed(const std::string& name);

// How each shipped driver is run in the tests.
struct DriverSetup {
    std::map<std::string, std::string> settings;
    // Settings naming a device that is not there; empty when the driver has none.
    std::map<std::string, std::string> missingDevice;
    bool followsRateSetting = true;
    bool needsJackServer = false;
};
DriverSetup SetupFor(const std::string& name);

// True when a JACK server answers; tells why a test can't run otherwise.
bool JackServerAnswers();
bool JackServerExpected();
// The xruns the JACK server has reported to this process so far.
int JackServerXruns();

struct DriverDeleter {
    void operator()(CWaveOutputDriver* driver) const { delete driver; }
};
using DriverPtr = std::unique_ptr<CWaveOutputDriver, DriverDeleter>;

// A new driver object with the test host's settings functions stored.
DriverPtr NewDriver(const DriverLibrary& library);

}  // namespace drivertest

// Skips the calling test when the driver needs a JACK server and none runs,
// unless the test script said it started one.
#define SKIP_WITHOUT_JACK_SERVER()                                                                \
    do {                                                                                          \
        if (!drivertest::JackServerAnswers()) {                                                   \
            if (drivertest::JackServerExpected()) {                                               \
                FAIL() << "QUOM_JACK_RUNNING is set, but no JACK server answers";                  \
            }                                                                                     \
            GTEST_SKIP() << "no JACK server answers; start one with scripts/jack-dummy to run this"; \
        }                                                                                         \
    } while (false)
